#pragma once

// Local
#include "addallinfolder.h"

class QString;

namespace tessaline {

class Dialogs;
class FileList;
class ProgressDisplay;

// "Add JPG File(s)": asks for files in the open dialog, opened in the folder files were last added
// from, appends them in the dialog's order and says how many on the progress bar, however many
// were chosen; the folder of the first is remembered as "LastFolder". location names the caller
// in the error box.
void AddChosenFiles(Dialogs& dialogs, FileList& files, ProgressDisplay& progress, const QString& location,
                    const QString& lastFolder, const RememberText& remember);

} // namespace tessaline
