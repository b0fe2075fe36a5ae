#include "dragreorder.h"

namespace tessaline {

namespace {
// The part of the list's height, at its top and at its bottom, where a swap scrolls the neighbour
// of the new place into view: the list's own edges, wherever the window is on the screen.
constexpr int kEdgeParts = 4;
}

DragReorder::DragReorder(EditableList& list)
    : m_list(list)
{
}

void DragReorder::press()
{
    m_mouseIsDown = true;
}

void DragReorder::itemClicked()
{
    const int selected = m_list.selected();
    m_dragItem = selected > 0 ? m_list.entryAt(selected) : 0;
}

void DragReorder::move(int hoverPosition, int pointerY, int listHeight)
{
    if (!m_mouseIsDown)
        return;
    const int dragPosition = this->dragPosition();
    if (hoverPosition < 1 || hoverPosition > m_list.count() || dragPosition == 0)
        return;
    const QString hoverText = m_list.text(hoverPosition);
    const QString dragText = m_list.text(dragPosition);
    // Equal texts are never swapped: moving within the dragged entry, or over a copy of its path.
    if (hoverText == dragText)
        return;
    m_list.setText(dragPosition, hoverText);
    m_list.setText(hoverPosition, dragText);
    m_list.select(hoverPosition);
    m_dragItem = m_list.entryAt(hoverPosition);
    scrollAfterSwap(hoverPosition, pointerY, listHeight);
}

void DragReorder::release()
{
    m_mouseIsDown = false;
}

int DragReorder::dragPosition() const
{
    return m_dragItem != 0 ? m_list.positionOf(m_dragItem) : 0;
}

void DragReorder::scrollAfterSwap(int hoverPosition, int pointerY, int listHeight)
{
    const int edge = listHeight / kEdgeParts;
    if (pointerY < edge && hoverPosition >= 2)
        m_list.scrollIntoView(hoverPosition - 1);
    else if (pointerY >= listHeight - edge && hoverPosition + 1 <= m_list.count())
        m_list.scrollIntoView(hoverPosition + 1);
}

} // namespace tessaline
