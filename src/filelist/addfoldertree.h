#pragma once

class Dialogs;
class FileList;
class QString;

// Appends every present file of the tree below folder whose name matches pattern, folder by
// folder in the scan's breadth-first order, each folder's files in listing order. Names starting
// with "~" and dot-files (the hidden files of this system) are left out; every path goes through
// NormalizePath. The scan's own failures are reported there and do not stop the append.
void AddFolderTree(const QString& folder, const QString& pattern, FileList& files, Dialogs& dialogs);
