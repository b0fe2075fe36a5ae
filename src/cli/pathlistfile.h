#pragma once

// Qt
#include <QByteArray>
#include <QStringList>

// Local
#include "common/failure.h"

namespace tessaline {

// The most a list may hold: far more than any join takes, and a bound on what reading one costs.
inline constexpr qint64 kMaxPathListBytes = 64 << 20;
inline constexpr qsizetype kMaxPathListEntries = 1000000;

// The paths a list names, and a word on how it was read when the user should hear it.
struct PathList
{
    QStringList paths;
    QString notice;
};

// The paths in a list's bytes: one a line, or each ended by a NUL, which lets a path hold line
// breaks. Empty entries are skipped and relative paths are taken from currentFolder; in a list of
// lines a CR before a line break is part of the line's end (a list written on Windows), which the
// notice says. The failure, naming the list as listName, says why the list is refused: it holds
// more than kMaxPathListEntries entries, or it seems to be separated the other way (no NUL but line
// breaks when NULs were asked for, a NUL when lines were, which no name can hold).
Expected<PathList> ParsePathList(const QByteArray& bytes, bool nulSeparated, const QString& listName,
                                 const QString& currentFolder);

// The same for a list file ("-" for standard input), read to its end or to kMaxPathListBytes; the
// failure also says why the list could not be read, or that it is longer than that.
Expected<PathList> ReadPathListFile(const QString& listFile, bool nulSeparated, const QString& currentFolder);

} // namespace tessaline
