/*
 * Adds the selection rule around the bare entry changes: filling an empty list selects its first
 * entry, and a removal that cleared the selection selects the entry now in that place.
 */
#include "editablelist.h"

// C++
#include <algorithm>

namespace tessaline {

void EditableList::append(const QString& path)
{
    const bool wasEmpty = count() == 0;
    appendEntry(path);
    selectFirstIfFilled(wasEmpty);
}

void EditableList::insert(int position, const QString& text)
{
    const bool wasEmpty = count() == 0;
    insertEntry(position, text);
    selectFirstIfFilled(wasEmpty);
}

void EditableList::remove(int position)
{
    removeEntry(position);
    // Removing entry 5 of 5 leaves four entries, so min(5, 4) selects the new last one.
    if (count() > 0 && selected() == 0)
        select(std::min(position, count()));
}

void EditableList::selectFirstIfFilled(bool wasEmpty)
{
    if (wasEmpty && count() > 0)
        select(1);
}

} // namespace tessaline
