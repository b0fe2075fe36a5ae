#pragma once

// Qt
#include <QList>
#include <QPair>
#include <QString>

namespace tessaline {

// Every input reaches the image tool as a link with a plain name in the job's own folder. The tool
// reads a name holding "*", "?", "[" or "{" as a pattern, a name with ":" as a format prefix, and
// "name[0]" as the file of that very name when one exists; a plain name in a folder that only the
// job writes to has none of these meanings. The links go with the folder.
class InputStaging
{
public:
    explicit InputStaging(QString folder);

    // The argument that makes the tool read the first picture of the file at path.
    QString argumentFor(const QString& path);
    // The tool's messages with each link replaced by the file it stands for.
    QString withOriginalNames(QString toolText) const;

private:
    QString m_folder;
    QList<QPair<QString, QString>> m_links; // link, original
};

} // namespace tessaline
