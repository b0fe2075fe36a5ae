#pragma once

// Qt
#include <QCursor>
#include <QObject>
#include <QStringList>

// Local
#include "filelist/dragreorder.h"

class QDropEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;
class QTreeWidget;

namespace tessaline {

class BusyState;
class FolderScans;
class ListViewFileList;
class WindowPointer;

// The list control's own events, each handed to the file list's editing and adding routines:
// Delete and double-click remove the selected entry, press, item click, move and release reorder
// by dragging, and files and folders dropped from a file manager are added.
class ListViewEvents : public QObject
{
public:
    ListViewEvents(QTreeWidget& list, ListViewFileList& files, WindowPointer& pointer, BusyState& busy,
                   FolderScans& scans, const QString& dragCursorFile);

    void ListView1_KeyDown(int key);
    void ListView1_DblClick();
    void ListView1_MouseDown();
    void ListView1_ItemClick();
    void ListView1_MouseMove(int hoverPosition, int pointerY, int listHeight);
    void ListView1_MouseUp();
    // True when the dragged data may be dropped: local files and folders only.
    bool ListView1_OLEDragOver(const QMimeData& data) const;
    void ListView1_OLEDragDrop(const QMimeData& data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool mouseEvent(QEvent* event);
    int positionAt(const QMouseEvent& event) const;

    QTreeWidget& m_list;
    ListViewFileList& m_files;
    WindowPointer& m_pointer;
    BusyState& m_busy;
    FolderScans& m_scans;
    QCursor m_dragCursor;
    DragReorder m_drag;
};

} // namespace tessaline
