#include "pathlistfile.h"

// C++
#include <cstdio>

// Qt
#include <QDir>
#include <QFile>

namespace tessaline {

Expected<QStringList> ReadPathListFile(const QString& listFile, bool nulSeparated, const QString& currentFolder)
{
    QFile file(listFile);
    const bool opened = listFile == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                        : file.open(QIODevice::ReadOnly);
    if (!opened)
        return Failure{QStringLiteral("Cannot read the list %1: %2").arg(listFile, file.errorString())};
    const QByteArray bytes = file.readAll();
    const QDir folder(currentFolder);
    QStringList paths;
    for (const QByteArray& entry : bytes.split(nulSeparated ? '\0' : '\n')) {
        if (!entry.isEmpty())
            paths << folder.absoluteFilePath(QFile::decodeName(entry));
    }
    return paths;
}

} // namespace tessaline
