#pragma once

// C++
#include <functional>

// Qt
#include <QString>

class BusyState;
class Dialogs;
class FileList;

struct AddAllPorts
{
    Dialogs& dialogs;
    FileList& files;
    BusyState& busy;
    // Names the caller in the error box, as OperationLocation("Form1", "PushButton4_Click").
    QString location;
};

// Stores a remembered text ("Extension", "LastFolder") the moment it is chosen.
using RememberText = std::function<void(const QString& key, const QString& text)>;

// "Add All JPG File(s) In Folder": asks for an extension (offering the one typed last) and a
// folder (starting at the one chosen last), remembers both, and appends every file of the
// folder tree whose name matches "*." and the extension as typed, level by level. The tree is
// scanned holding the busy state's scan; nothing happens while another scan runs.
void AddAllInFolder(AddAllPorts ports, const QString& lastExtension, const QString& lastFolder,
                    const RememberText& remember);
