#pragma once

// Qt
#include <QStringList>

class QMimeData;

namespace tessaline {

class BusyState;
class Dialogs;
class FileList;
class ProgressDisplay;

// The local files and folders a drop carries, in the drop's order; empty when it carries no URL
// list or no local file (plain text, web addresses).
QStringList DroppedPaths(const QMimeData& data);
// Whether the list takes the drop at all; anything else gets the no-drop effect.
bool AcceptsDrop(const QMimeData& data);

// Appends what was dropped, in the drop's order: a folder contributes every file of its tree
// (AddFolderTree with "*.*"), anything else is appended as it is, and a path that no longer exists
// is skipped. A drop that holds a folder is a scan: it is ignored as a whole while another scan
// runs (false then), and once busy.stopRequested() holds it adds nothing more. The progress bar
// then says how many files were added.
bool AddDroppedPaths(const QStringList& paths, FileList& files, Dialogs& dialogs, BusyState& busy,
                     ProgressDisplay& progress);

} // namespace tessaline
