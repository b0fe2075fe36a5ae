#pragma once

class Dialogs;
class QString;
class FileList;

// "Add JPG File(s)": asks for files in the open dialog and appends them in the dialog's order.
// A selection too large for the dialog's answer adds nothing and says to use "Add All".
// location names the caller in the error box.
void AddChosenFiles(Dialogs& dialogs, FileList& files, const QString& location);
