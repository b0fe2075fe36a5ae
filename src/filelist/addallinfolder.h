#pragma once

// C++
#include <functional>

// Qt
#include <QString>

class Dialogs;
class FileList;
class ScanInterlock;
class WindowPointer;

struct AddAllPorts
{
    Dialogs& dialogs;
    WindowPointer& pointer;
    FileList& files;
    ScanInterlock& scans;
};

// Stores a remembered text ("Extension", "LastFolder") the moment it is chosen.
using RememberText = std::function<void(const QString& key, const QString& text)>;

// "Add All JPG File(s) In Folder": asks for an extension (offering the one typed last) and a
// folder (starting at the one chosen last), remembers both, and appends every file of the
// folder tree whose name matches "*." and the extension as typed, level by level. The window is
// busy while the tree is scanned.
void AddAllInFolder(AddAllPorts ports, const QString& lastExtension, const QString& lastFolder,
                    const RememberText& remember);
