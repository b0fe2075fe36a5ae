#pragma once

// C++
#include <vector>

// Qt
#include <QList>
#include <QStringList>

// Local
#include "filelist/editablelist.h"

namespace tessaline {

// An editable file list held in memory. The selection belongs to an entry, as in the window's
// list control, so it follows its entry and is gone when the entry is removed (EditableList then
// selects the next). Scrolling and focus requests are recorded.
class PlainEditableList : public EditableList
{
public:
    PlainEditableList() = default;
    explicit PlainEditableList(const QStringList& texts)
    {
        for (const QString& text : texts)
            append(text);
    }

    int count() const override { return int(m_entries.size()); }
    QString text(int position) const override { return m_entries.at(size_t(position - 1)).text; }

    void clear() override { m_entries.clear(); }
    void setText(int position, const QString& text) override { m_entries.at(size_t(position - 1)).text = text; }

    int selected() const override { return positionOf(m_selected); }
    void select(int position) override { m_selected = entryAt(position); }
    // What Ctrl+click on the selected entry does in the window's list control.
    void deselect() { m_selected = 0; }
    void scrollIntoView(int position) override { scrolls << position; }
    void takeFocus() override { ++focusCount; }

    EntryId entryAt(int position) const override { return m_entries.at(size_t(position - 1)).id; }
    int positionOf(EntryId entry) const override
    {
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].id == entry)
                return int(i) + 1;
        }
        return 0;
    }

    QStringList texts() const
    {
        QStringList result;
        for (const Entry& entry : m_entries)
            result << entry.text;
        return result;
    }

    QList<int> scrolls;
    int focusCount = 0;

protected:
    void appendEntry(const QString& path) override { insertEntry(count() + 1, path); }
    void insertEntry(int position, const QString& text) override
    {
        m_entries.insert(m_entries.begin() + (position - 1), Entry{++m_lastId, text});
    }
    void removeEntry(int position) override { m_entries.erase(m_entries.begin() + (position - 1)); }

private:
    struct Entry
    {
        EntryId id;
        QString text;
    };
    std::vector<Entry> m_entries;
    EntryId m_lastId = 0;
    EntryId m_selected = 0;
};

} // namespace tessaline
