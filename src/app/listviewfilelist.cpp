#include "listviewfilelist.h"

// Qt
#include <QTreeWidget>

ListViewFileList::ListViewFileList(QTreeWidget& list)
    : m_list(list)
{
}

void ListViewFileList::append(const QString& path)
{
    m_list.addTopLevelItem(new QTreeWidgetItem(QStringList{path}));
}

int ListViewFileList::count() const
{
    return m_list.topLevelItemCount();
}

QString ListViewFileList::text(int position) const
{
    const QTreeWidgetItem* item = m_list.topLevelItem(position - 1);
    return item ? item->text(0) : QString();
}
