#pragma once

class QString;

namespace tessaline {

class BusyState;
class Dialogs;
class EditableList;
class ProgressDisplay;

// The editing operations of the file list. Each does nothing while busy, so a running join or
// folder scan never sees its list change.

// "Move Up" and "Move Down": move the selected entry one place, select it, scroll it into view and
// give the list the keyboard focus; at the end of the list only the focus is given.
void MoveUp(EditableList& list, const BusyState& busy, Dialogs& dialogs, const QString& location);
void MoveDown(EditableList& list, const BusyState& busy, Dialogs& dialogs, const QString& location);

// The Delete key and the double-click: removes the selected entry; nothing when none is selected.
void RemoveSelected(EditableList& list, const BusyState& busy);

// "Clear List": removes every entry, and the bar says so in place of what the last adding said.
void ClearList(EditableList& list, const BusyState& busy, ProgressDisplay& progress, Dialogs& dialogs,
               const QString& location);

} // namespace tessaline
