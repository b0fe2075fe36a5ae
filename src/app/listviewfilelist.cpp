/*
 * Keeps the file list in a QTreeWidget and addresses it by 1-based positions, where position n is
 * top-level row n-1. Each row carries a numeric id in its user role. A hash from id to row lets an
 * entry be found again after rows have moved. Appends wait in a pending vector and reach the
 * control in one batch when a zero-interval timer fires. Reads by position and changes to the rows
 * first call flush, so pending rows always count as following the shown ones.
 */
#include "listviewfilelist.h"

// Qt
#include <QTreeWidget>

namespace tessaline {

namespace {
constexpr int kEntryIdRole = Qt::UserRole;

EditableList::EntryId EntryIdOf(const QTreeWidgetItem* item)
{
    return item->data(0, kEntryIdRole).value<EditableList::EntryId>();
}

// An entry whose tooltip is its whole path, which a narrow column shows shortened; asked for only
// when shown, so a list of 100 000 entries stores no second copy of each path.
class PathItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    QVariant data(int column, int role) const override
    {
        // Asked for its tooltip, the item answers with its display text, so the tooltip itself is
        // never stored.
        return QTreeWidgetItem::data(column, role == Qt::ToolTipRole ? int(Qt::DisplayRole) : role);
    }
};
}

ListViewFileList::ListViewFileList(QTreeWidget& list)
    : m_list(list)
{
    // A single-shot timer with zero interval fires once control returns to the event loop. Because
    // appendEntry starts it only when it is idle, a burst of appends costs one flush.
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(0);
    QObject::connect(&m_flushTimer, &QTimer::timeout, &m_list, [this] { flush(); });
}

ListViewFileList::~ListViewFileList()
{
    // Rows still pending were never handed to the control, which deletes only the rows it holds.
    for (QTreeWidgetItem* item : m_pending)
        delete item;
}

QTreeWidgetItem* ListViewFileList::newItem(const QString& text)
{
    auto* item = new PathItem(QStringList{text});
    // Ids start at 1 and only grow, so 0 stays free to mean no entry and a removed row's id is
    // never reused.
    item->setData(0, kEntryIdRole, QVariant::fromValue(++m_lastId));
    m_items.insert(m_lastId, item);
    return item;
}

void ListViewFileList::appendEntry(const QString& path)
{
    m_pending.push_back(newItem(path));
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void ListViewFileList::flush() const
{
    if (m_pending.empty())
        return;
    // The batch is copied out and the vector cleared, so each row goes to the control exactly
    // once; flush is const through the mutable vector.
    QList<QTreeWidgetItem*> batch(m_pending.begin(), m_pending.end());
    m_pending.clear();
    m_list.addTopLevelItems(batch);
}

QTreeWidgetItem* ListViewFileList::itemAt(int position) const
{
    flush();
    // Position 1 is row 0. An out-of-range position, 0 for example, gives row -1 and so a null
    // item.
    return m_list.topLevelItem(position - 1);
}

int ListViewFileList::count() const
{
    // Pending rows are counted without flushing, which gives the same total a flush would.
    return m_list.topLevelItemCount() + int(m_pending.size());
}

QString ListViewFileList::text(int position) const
{
    const QTreeWidgetItem* item = itemAt(position);
    return item ? item->text(0) : QString();
}

void ListViewFileList::insertEntry(int position, const QString& text)
{
    flush();
    // Flushing first makes the position count rows appended just before; position 1 inserts at the
    // top.
    m_list.insertTopLevelItem(position - 1, newItem(text));
}

void ListViewFileList::removeEntry(int position)
{
    const QTreeWidgetItem* item = itemAt(position);
    if (!item)
        return;
    // The id leaves the hash before the row is deleted, so the hash never keeps a pointer to a
    // deleted row.
    m_items.remove(EntryIdOf(item));
    delete m_list.takeTopLevelItem(position - 1);
}

void ListViewFileList::clear()
{
    flush();
    // Flushing first hands the pending rows to the control, so clearing the control deletes them
    // as well.
    m_items.clear();
    m_list.clear();
}

void ListViewFileList::setText(int position, const QString& text)
{
    if (QTreeWidgetItem* item = itemAt(position))
        item->setText(0, text);
}

int ListViewFileList::selected() const
{
    flush();
    const QList<QTreeWidgetItem*> selection = m_list.selectedItems();
    // Only the first selected row counts; with no selection the result is 0.
    return selection.isEmpty() ? 0 : positionOfItem(selection.first());
}

void ListViewFileList::select(int position)
{
    if (QTreeWidgetItem* item = itemAt(position))
        m_list.setCurrentItem(item);
}

void ListViewFileList::scrollIntoView(int position)
{
    if (QTreeWidgetItem* item = itemAt(position))
        m_list.scrollToItem(item);
}

void ListViewFileList::takeFocus()
{
    m_list.setFocus(Qt::OtherFocusReason);
}

EditableList::EntryId ListViewFileList::entryAt(int position) const
{
    const QTreeWidgetItem* item = itemAt(position);
    // 0 stands for no row and is never a real id.
    return item ? EntryIdOf(item) : 0;
}

int ListViewFileList::positionOf(EntryId entry) const
{
    const QTreeWidgetItem* item = m_items.value(entry);
    return item ? positionOfItem(item) : 0;
}

int ListViewFileList::positionOfItem(const QTreeWidgetItem* item) const
{
    flush();
    // indexOfTopLevelItem gives -1 for a row that is not in the control, which the +1 turns into
    // 0.
    return item ? m_list.indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) + 1 : 0;
}

} // namespace tessaline
