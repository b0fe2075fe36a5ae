#pragma once

// C++
#include <cstdint>

// Local
#include "filelist.h"

namespace tessaline {

// The file list as the editing operations see it: entries that can be inserted, removed and
// re-texted by position, one selected entry, and the list's own scrolling and keyboard focus.
// The window's list control implements it; tests use a plain list.
//
// Whenever the list has entries one of them is selected, so that "Move Up" and "Move Down" always
// have an entry to move: the first one once the list stops being empty, however it was filled,
// and after a removal the entry that took the removed one's place, or the new last one when the
// last went. "Clear List" leaves nothing selected. The rule lives here, once, for every list.
class EditableList : public FileList
{
public:
    // Identifies one entry for as long as it exists; an entry re-created from its text is a new
    // entry. Never 0.
    using EntryId = std::uint64_t;

    void append(const QString& path) final;
    // A new entry with the given text at position, 1 <= position <= count() + 1.
    void insert(int position, const QString& text);
    void remove(int position);
    virtual void clear() = 0;
    virtual void setText(int position, const QString& text) = 0;

    // The selected entry's position, or 0 when none is selected.
    virtual int selected() const = 0;
    virtual void select(int position) = 0;
    virtual void scrollIntoView(int position) = 0;
    virtual void takeFocus() = 0;

    virtual EntryId entryAt(int position) const = 0;
    // The entry's current position, or 0 when it no longer exists.
    virtual int positionOf(EntryId entry) const = 0;

protected:
    // The bare changes of the entries, without the selection rule. Removing the selected entry
    // leaves nothing selected, as the list control does.
    virtual void appendEntry(const QString& path) = 0;
    virtual void insertEntry(int position, const QString& text) = 0;
    virtual void removeEntry(int position) = 0;

private:
    void selectFirstIfFilled(bool wasEmpty);
};

} // namespace tessaline
