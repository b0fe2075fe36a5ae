#pragma once

// C++
#include <functional>

// Qt
#include <QString>

// Local
#include "program/settingkey.h"

namespace tessaline {

class Dialogs;
class FolderScans;
class ProgressDisplay;

struct AddAllPorts
{
    Dialogs& dialogs;
    // Runs the scan and hands its files to the list.
    FolderScans& scans;
    // Tells why nothing was scanned; the scan tells how many files it added, or why none.
    ProgressDisplay& progress;
    // Names the caller in the error box (see OperationLocation).
    QString location;
};

// Stores a remembered text (the extension, the last folder) the moment it is chosen.
using RememberText = std::function<void(SettingKey key, const QString& text)>;

// "Add All JPG File(s) In Folder": asks for an extension (offering the one typed last) and a
// folder (starting at the one chosen last), remembers both as typed, and appends every file of the
// folder tree that has one of the extensions (see ExtensionPatterns), level by level. The tree is
// scanned on a thread of its own (see FolderScans), the files reaching the list as they are
// found; nothing happens while another scan runs.
void AddAllInFolder(AddAllPorts ports, const QString& lastExtension, const QString& lastFolder,
                    const RememberText& remember);

} // namespace tessaline
