#include "listediting.h"

// C++
#include <optional>

// Qt
#include <QString>

// Local
#include "common/busystate.h"
#include "common/guardedsteps.h"
#include "editablelist.h"
#include "join/progressdisplay.h"

namespace tessaline {

namespace {
// The list control fails like this on a position outside the list; the error box reports it.
int Checked(int position, int last)
{
    if (position < 1 || position > last)
        throw StepFailure(QStringLiteral("Index out of bounds"));
    return position;
}

int Existing(const EditableList& list, int position)
{
    return Checked(position, list.count());
}

QString SelectedText(const EditableList& list)
{
    return list.text(Existing(list, list.selected()));
}

// The first steps of both moves: none while busy or with the list empty, else the selected
// position (0 when its step failed).
std::optional<int> PositionToMove(GuardedSteps& steps, const EditableList& list, const BusyState& busy)
{
    if (steps.test(100, [&] { return busy.isBusy(); }))
        return std::nullopt;
    if (steps.test(102, [&] { return list.count() == 0; }))
        return std::nullopt;
    int i = 0;
    steps.run(104, [&] { i = Existing(list, list.selected()); });
    return i;
}

}

void MoveUp(EditableList& list, const BusyState& busy, Dialogs& dialogs, const QString& location)
{
    GuardedSteps steps(dialogs, location);
    const std::optional<int> selected = PositionToMove(steps, list, busy);
    if (!selected)
        return;
    const int i = *selected;
    if (!steps.test(106, [&] { return i <= 1; })) {
        steps.run(108, [&] { list.insert(Checked(i - 1, list.count() + 1), SelectedText(list)); });
        steps.run(110, [&] { list.remove(Existing(list, i + 1)); });
        steps.run(112, [&] { list.select(Existing(list, i - 1)); });
        steps.run(114, [&] { list.scrollIntoView(Existing(list, i - 1)); });
        steps.run(116, [&] { list.takeFocus(); });
        return;
    }
    steps.run(118, [&] { list.takeFocus(); });
}

void MoveDown(EditableList& list, const BusyState& busy, Dialogs& dialogs, const QString& location)
{
    GuardedSteps steps(dialogs, location);
    const std::optional<int> selected = PositionToMove(steps, list, busy);
    if (!selected)
        return;
    const int i = *selected;
    if (!steps.test(106, [&] { return i >= list.count(); })) {
        // With nothing selected (Ctrl+click takes the selection away) i stays 0: the copy and the
        // removal fail, and the first entry ends up selected, as the list control did.
        steps.run(108, [&] { list.insert(Checked(i + 2, list.count() + 1), SelectedText(list)); });
        steps.run(110, [&] { list.remove(Existing(list, i)); });
        steps.run(112, [&] { list.select(Existing(list, i + 1)); });
        steps.run(114, [&] { list.scrollIntoView(Existing(list, i + 1)); });
        steps.run(116, [&] { list.takeFocus(); });
        return;
    }
    steps.run(118, [&] { list.takeFocus(); });
}

void RemoveSelected(EditableList& list, const BusyState& busy)
{
    if (busy.isBusy() || list.count() == 0 || list.selected() == 0)
        return;
    list.remove(list.selected());
}

void ClearList(EditableList& list, const BusyState& busy, ProgressDisplay& progress, Dialogs& dialogs,
               const QString& location)
{
    GuardedSteps steps(dialogs, location);
    steps.run(100, [&] {
        if (busy.isBusy())
            return;
        list.clear();
        progress.setText(QStringLiteral("List cleared."));
    });
}

} // namespace tessaline
