#pragma once

// Qt
#include <QList>
#include <QPair>
#include <QString>

// The image tool reads a file name whose last part holds "*", "?", "[", "]", "{" or "}" as a
// pattern: it may read other files that match, or read the file's content as further
// arguments. Such inputs are handed to the tool as a link with a plain name in the tool's own
// folder, and the links are removed after the run.
class InputStaging
{
public:
    explicit InputStaging(QString folder);

    // The path itself, or a new link to it when its name would be read as a pattern.
    QString argumentFor(const QString& path);
    // The tool's messages with each link replaced by the file it stands for.
    QString withOriginalNames(QString toolText) const;
    void removeLinks();

private:
    QString m_folder;
    QList<QPair<QString, QString>> m_links; // link, original
};
