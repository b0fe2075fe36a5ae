#pragma once

// Qt
#include <QStringList>

class QMimeData;

namespace tessaline {

class FolderScans;

// What a drop carries: the files and folders of this machine, and the file addresses that name
// another machine.
struct DroppedItems
{
    QStringList paths;
    QStringList otherMachines;
};

// The file addresses of a drop, in the drop's order: those without a host or with "localhost" as
// local paths (the bytes of a name as escaped in the address, decoded as file names are), any
// other host's as they were dropped. Empty when it carries no URL list or no file address (plain
// text, web addresses).
DroppedItems ReadDrop(const QMimeData& data);
// Whether the list takes the drop at all: when it carries any file address, so that one of another
// machine is refused with a word. Anything else gets the no-drop effect.
bool AcceptsDrop(const QMimeData& data);

// Appends what was dropped, in the drop's order: a folder contributes every file of its tree
// (AddFolderTree with "*.*"), anything else is appended as it is, and a path that no longer exists
// is skipped. A drop that holds a folder is a scan on a thread of its own (see FolderScans): it
// is ignored as a whole while another scan runs (false then), and its files reach the list as the
// scan finds them. Without a folder everything is added at once. The progress bar then says how
// many files were added; one box then names what was refused: the paths that are not there, the
// addresses of other machines, and how many names that are not valid text were left out, and where. Once the busy state's stop
// is requested nothing more is added or told.
bool AddDroppedItems(const DroppedItems& items, FolderScans& scans);
// The same for the paths the program was opened with, from its command line or a later start's.
bool AddOpenedWithPaths(const QStringList& paths, FolderScans& scans);

// Names the paths that are not there, one a line after its heading; "" for none.
QString MissingFilesText(const QStringList& missing);

} // namespace tessaline
