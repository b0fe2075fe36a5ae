#pragma once

// C++
#include <functional>

// Qt
#include <QStringList>

namespace tessaline {

class BusyState;
class Dialogs;
class FileList;
class NonTextNames;

// Appends every present file of the tree below folder whose name matches a pattern, folder by
// folder in the scan's breadth-first order, each folder's files in listing order. Names starting
// with "~" and dot-files (the hidden files of this system) are left out; every path goes through
// NormalizePath. The scan's own failures are reported there and do not stop the append. Files and
// folders whose names are not valid text are left out and counted in nonText, for the caller to
// tell once. Once busy.stopRequested() holds after a pump of window events, it returns early and
// adds nothing more. Returns how many files it appended.
int AddFolderTree(const QString& folder, const QStringList& patterns, FileList& files, Dialogs& dialogs,
                  const BusyState& busy, NonTextNames& nonText);

// Runs scan while holding busy for a scan, unless a scan runs already: a scan pumps window events,
// so a second "Add All" or folder drop could otherwise start inside it and interleave two trees
// in the list. False when it was turned away.
bool RunScanAlone(BusyState& busy, const std::function<void()>& scan);

} // namespace tessaline
