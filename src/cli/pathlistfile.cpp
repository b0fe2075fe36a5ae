#include "pathlistfile.h"

// C++
#include <cstdio>

// Qt
#include <QDir>
#include <QFile>

namespace tessaline {

namespace {
// Read the way asked, the list would name files that are not there: one path that holds every
// line, or paths that hold NULs, which no name can. Empty when the list fits the way asked.
QString SeparatedTheOtherWay(const QByteArray& bytes, bool nulSeparated)
{
    if (nulSeparated && !bytes.contains('\0') && bytes.contains('\n'))
        return QStringLiteral("by line breaks: leave out -0.");
    if (!nulSeparated && bytes.contains('\0'))
        return QStringLiteral("by NULs: add -0.");
    return QString();
}
}

Expected<QStringList> ReadPathListFile(const QString& listFile, bool nulSeparated, const QString& currentFolder)
{
    QFile file(listFile);
    const bool opened = listFile == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                        : file.open(QIODevice::ReadOnly);
    if (!opened)
        return Failure{QStringLiteral("Cannot read the list %1: %2").arg(listFile, file.errorString())};
    const QByteArray bytes = file.readAll();
    const QString otherWay = SeparatedTheOtherWay(bytes, nulSeparated);
    if (!otherWay.isEmpty())
        return Failure{QStringLiteral("The list %1 seems to be separated %2").arg(listFile, otherWay)};
    const QDir folder(currentFolder);
    QStringList paths;
    for (const QByteArray& entry : bytes.split(nulSeparated ? '\0' : '\n')) {
        if (!entry.isEmpty())
            paths << folder.absoluteFilePath(QFile::decodeName(entry));
    }
    return paths;
}

} // namespace tessaline
