#pragma once

// Qt
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tessaline {

// A temporary program folder, holding what start-up and the sample files look for beside the
// executable. The name pattern lets a test put spaces or non-ASCII letters into its path.
class ProgramFolder
{
public:
    explicit ProgramFolder(const QString& namePattern = QStringLiteral("tessaline-program-XXXXXX"))
        : m_folder(QDir::temp().filePath(namePattern))
    {
    }

    QString path() const { return m_folder.path(); }
    // The samples folder with its trailing separator, as the sample paths begin.
    QString samplesFolder() const { return m_folder.filePath(QStringLiteral("Samples")) + QLatin1Char('/'); }

    // Writes a file at a path relative to the program folder, folders included; returns its path.
    QString addFile(const QString& relativePath, const QByteArray& bytes = "sample")
    {
        const QString path = m_folder.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
    QString addSample(const QString& name) { return addFile(QStringLiteral("Samples/") + name); }

private:
    QTemporaryDir m_folder;
};

} // namespace tessaline
