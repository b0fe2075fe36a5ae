#pragma once

// C++
#include <optional>

// Qt
#include <QStringList>

namespace tessaline {

// The paths in a list file ("-" for standard input): one a line, or each ended by a NUL, which
// lets a path hold line breaks. Empty entries are skipped and relative paths are taken from
// currentFolder. Nothing, with the reason in error, when the list cannot be read.
std::optional<QStringList> ReadPathListFile(const QString& listFile, bool nulSeparated, const QString& currentFolder,
                                            QString& error);

} // namespace tessaline
