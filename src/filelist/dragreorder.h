#pragma once

// Local
#include "editablelist.h"

namespace tessaline {

// Reordering the file list by dragging an entry inside it: every pointer move swaps the dragged
// entry with the entry under the pointer, so the dragged text follows the pointer by pairwise
// swaps. The window feeds it the list's mouse events and sets the list's pointer itself (the drag
// cursor on an item click, the arrow on release). It does not look at the busy state.
class DragReorder
{
public:
    explicit DragReorder(EditableList& list);

    // A button pressed over the list.
    void press();
    // An entry clicked (after the press, before the moves): the selected entry is picked up.
    void itemClicked();
    // The pointer moved over the list. hoverPosition is the position of the entry under the
    // pointer, 0 for none; pointerY is the pointer's height in the list's visible rows (0 at their
    // top) and listHeight their height: near the top or bottom edge a swap scrolls the list.
    void move(int hoverPosition, int pointerY, int listHeight);
    // A button released over the list. The picked-up entry stays picked up.
    void release();

    bool mouseIsDown() const { return m_mouseIsDown; }
    // The picked-up entry's position, 0 for none (also once that entry has been removed).
    int dragPosition() const;

private:
    void scrollAfterSwap(int hoverPosition, int pointerY, int listHeight);

    EditableList& m_list;
    bool m_mouseIsDown = false;
    EditableList::EntryId m_dragItem = 0;
};

} // namespace tessaline
