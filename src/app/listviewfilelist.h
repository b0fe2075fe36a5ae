#pragma once

// C++
#include <vector>

// Qt
#include <QHash>
#include <QTimer>

// Local
#include "filelist/editablelist.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace tessaline {

// The file list as it lives in the window's list control: one row per entry, its text the full
// path of the file.
//
// Appends are gathered and handed to the control in one batch when control returns to the event
// loop (or when the list is next read), because inserting rows one by one costs the control a
// layout each time: a folder of 100 000 pictures would otherwise take seconds to show.
class ListViewFileList : public EditableList
{
public:
    explicit ListViewFileList(QTreeWidget& list);
    ~ListViewFileList() override;

    int count() const override;
    QString text(int position) const override;

    void clear() override;
    void setText(int position, const QString& text) override;
    int selected() const override;
    void select(int position) override;
    void scrollIntoView(int position) override;
    void takeFocus() override;
    EntryId entryAt(int position) const override;
    int positionOf(EntryId entry) const override;

    // The position of a row of the control, 0 for none.
    int positionOfItem(const QTreeWidgetItem* item) const;
    // Hands the gathered appends to the control.
    void flush() const;

protected:
    void appendEntry(const QString& path) override;
    void insertEntry(int position, const QString& text) override;
    void removeEntry(int position) override;

private:
    QTreeWidgetItem* newItem(const QString& text);
    QTreeWidgetItem* itemAt(int position) const;

    QTreeWidget& m_list;
    QHash<EntryId, QTreeWidgetItem*> m_items;
    EntryId m_lastId = 0;
    mutable std::vector<QTreeWidgetItem*> m_pending;
    QTimer m_flushTimer;
};

} // namespace tessaline
