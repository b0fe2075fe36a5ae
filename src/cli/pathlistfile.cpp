#include "pathlistfile.h"

// C++
#include <cstdio>

// Qt
#include <QFile>

// Local
#include "common/paths.h"

namespace tessaline {

namespace {
// A list is read in pieces of this many bytes, so that what is held grows with what was read.
constexpr qint64 kReadPiece = 1 << 20;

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

Failure ListFailure(const QString& listName, const QString& why)
{
    return Failure{QStringLiteral("The list %1 %2").arg(listName, why)};
}

// The whole list, or why it was not read: an error of the read itself, or more than the most a
// list may hold.
Expected<QByteArray> ReadWhole(QFile& file, const QString& listName)
{
    QByteArray bytes;
    for (;;) {
        const qsizetype had = bytes.size();
        bytes.resize(had + kReadPiece);
        const qint64 read = file.read(bytes.data() + had, kReadPiece);
        if (read < 0)
            return Failure{QStringLiteral("Cannot read the list %1: %2").arg(listName, file.errorString())};
        bytes.resize(had + read);
        if (bytes.size() > kMaxPathListBytes)
            return ListFailure(listName, QStringLiteral("is longer than %1 MiB.").arg(kMaxPathListBytes >> 20));
        if (read == 0)
            return bytes;
    }
}
}

Expected<PathList> ParsePathList(const QByteArray& bytes, bool nulSeparated, const QString& listName,
                                 const QString& currentFolder)
{
    const QString otherWay = SeparatedTheOtherWay(bytes, nulSeparated);
    if (!otherWay.isEmpty())
        return ListFailure(listName, QStringLiteral("seems to be separated ") + otherWay);
    const char separator = nulSeparated ? '\0' : '\n';
    PathList list;
    bool crBeforeBreak = false;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype found = bytes.indexOf(separator, start);
        const qsizetype end = found < 0 ? bytes.size() : found;
        QByteArrayView entry(bytes.constData() + start, end - start);
        start = end + 1;
        // Only a CR that a line break follows: the last line may have none.
        if (!nulSeparated && found >= 0 && entry.endsWith('\r')) {
            entry.chop(1);
            crBeforeBreak = true;
        }
        if (entry.isEmpty())
            continue;
        if (list.paths.size() == kMaxPathListEntries)
            return ListFailure(listName, QStringLiteral("names more than %1 files.").arg(kMaxPathListEntries));
        list.paths << AbsoluteFrom(currentFolder, QFile::decodeName(entry.toByteArray()));
    }
    if (crBeforeBreak)
        list.notice = QStringLiteral("The list %1 ends its lines with CR and a line break, as Windows does: the CR "
                                     "was read as part of each line's end, not of the name.")
                          .arg(listName);
    return list;
}

Expected<PathList> ReadPathListFile(const QString& listFile, bool nulSeparated, const QString& currentFolder)
{
    QFile file(listFile);
    const bool opened = listFile == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered)
                                                        : file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (!opened)
        return Failure{QStringLiteral("Cannot read the list %1: %2").arg(listFile, file.errorString())};
    const Expected<QByteArray> bytes = ReadWhole(file, listFile);
    if (!bytes)
        return bytes.failure();
    return ParsePathList(*bytes, nulSeparated, listFile, currentFolder);
}

} // namespace tessaline
