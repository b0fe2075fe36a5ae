#pragma once

// C++
#include <functional>

// Qt
#include <QString>

// Local
#include "addallinfolder.h"

namespace tessaline {

class Dialogs;

// "...": asks for the output folder, starting at the current one (currentFolder, where "~" is the
// home folder) or, when that does not exist, the one chosen last; remembers the choice as
// "LastFolderDot" and hands it on ending with the separator. Cancelling changes nothing.
// location names the caller in the error box.
void ChooseOutputFolder(Dialogs& dialogs, const QString& location, const QString& currentFolder, const QString& lastFolder,
                        const RememberText& remember, const std::function<void(const QString&)>& showFolder);

} // namespace tessaline
