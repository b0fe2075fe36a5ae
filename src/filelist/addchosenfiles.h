#pragma once

class Dialogs;
class QString;
class FileList;
class ProgressDisplay;

// "Add JPG File(s)": asks for files in the open dialog, appends them in the dialog's order and
// says how many on the progress bar, however many were chosen. location names the caller in the
// error box.
void AddChosenFiles(Dialogs& dialogs, FileList& files, ProgressDisplay& progress, const QString& location);
