#pragma once

// Qt
#include <QStringList>

namespace tessaline {

class NonTextNames;
class ScanOutput;
class StopToken;

// Appends to output every present file of the tree below folder whose name matches a pattern,
// folder by folder in the scan's breadth-first order, each folder's files in listing order. Names
// starting with "~" and dot-files (the hidden files of this system) are left out; every path goes
// through NormalizePath. The scan's own failures are told through output and do not stop the
// append. Files and folders whose names are not valid text are left out and counted in nonText,
// for the caller to tell once. Once stop is requested it returns early and adds nothing more.
// Returns how many files it appended. Runs on any thread; output gets a hand-over point after
// every file.
int AddFolderTree(const QString& folder, const QStringList& patterns, ScanOutput& output, const StopToken& stop,
                  NonTextNames& nonText);

} // namespace tessaline
