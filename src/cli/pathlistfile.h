#pragma once

// Qt
#include <QStringList>

// Local
#include "common/failure.h"

namespace tessaline {

// The paths in a list file ("-" for standard input): one a line, or each ended by a NUL, which
// lets a path hold line breaks. Empty entries are skipped and relative paths are taken from
// currentFolder. The failure says why when the list cannot be read, or when it seems to be separated
// the other way: no NUL but line breaks when NULs were asked for, NULs when lines were.
Expected<QStringList> ReadPathListFile(const QString& listFile, bool nulSeparated, const QString& currentFolder);

} // namespace tessaline
