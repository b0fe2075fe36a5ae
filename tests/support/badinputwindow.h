#pragma once

// Qt
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QStringList>
#include <QTreeWidget>
#include <QUrl>

// Drops the paths on the list as a file manager would: a drag enters the list and drops there.
// True when the list took the drop.
inline bool DropPathsOnList(QTreeWidget* list, const QStringList& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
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

// The open dialog's answer for files chosen together: the one path, or their folder, NUL and
// each name, NUL-separated. All the files must lie in one folder.
inline QString OpenDialogAnswer(const QStringList& paths)
{
    if (paths.size() == 1)
        return paths.first();
    QString answer = QFileInfo(paths.first()).absolutePath();
    for (const QString& path : paths)
        answer += QChar(0) + QFileInfo(path).fileName();
    return answer;
}
