#pragma once

// Qt
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QTreeWidget>
#include <QUrl>

namespace tessaline {

// Sends a drag that enters the list and drops there, as a file manager would; true when the list
// took the drop.
inline bool DropOnList(QTreeWidget* list, QMimeData& data)
{
    QWidget* viewport = list->viewport();
    const QPoint where(10, 10);
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// Drops local paths on the list.
inline bool DropPathsOnList(QTreeWidget* list, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    return DropOnList(list, data);
}

// Drops an address list as a file manager sends it ("text/uri-list", one address a line).
inline bool DropAddressesOnList(QTreeWidget* list, const QByteArray& uriList)
{
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    return DropOnList(list, data);
}

} // namespace tessaline
