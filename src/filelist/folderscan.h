#pragma once

// Qt
#include <QString>
#include <QStringList>

namespace tessaline {

class NonTextNames;
class ScanOutput;
class StopToken;

// Appends the sub-folders of every folder in folders, each ending with the separator; with
// recurse the whole tree below them, level by level (breadth-first, grouped by parent in the
// parents' order, siblings in listing order, see SortAsListed). A folder whose sub-folders cannot
// be read for lack of permission, or because it vanished, is removed from folders without a
// message; any other failure tells its error box through output and the scan goes on.
// Sub-folders with unsafe names, links to a folder that is already part of the scan, links to
// folders outside the given folders' trees, and folders on a pseudo file system (see
// IsPseudoFileSystem; a given folder on one is removed) are left out with everything below them;
// sub-folders whose names are not valid text too, and they are counted in nonText. A folder path of 260 characters or more is listed but
// not descended into. Once stop is requested the scan ends early, at the latest after the entry it
// reads, and folders holds only part of the tree. Runs on any thread; output gets its hand-over
// points between the folders.
void GetSubDirectories2016(QStringList& folders, bool recurse, ScanOutput& output, const StopToken& stop,
                           NonTextNames& nonText);

// True when a folder name holds a control character (below 32, or 127 to 159), a "?", or a
// replacement character for bytes that are not valid in the file-name encoding.
bool HasUnsafeChars(const QString& name);

} // namespace tessaline
