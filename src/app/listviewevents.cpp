/*
 * Routes the list control's raw Qt events to named handlers that remove the selected entry,
 * reorder entries by dragging, and add dropped files and folders. One event filter watches both
 * the control and its viewport: key presses arrive on the control, while drag, drop and mouse
 * events arrive on the viewport. Mouse press, item press, move and release drive the shared
 * DragReorder object. The drag cursor is set when an item is pressed and removed on release.
 * Dropped data is read at once, but its items are added later on a zero-delay timer.
 */
#include "listviewevents.h"

// Qt
#include <QDropEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QTreeWidget>

// Local
#include "common/busystate.h"
#include "common/windowpointer.h"
#include "filelist/filedrop.h"
#include "filelist/listediting.h"
#include "listviewfilelist.h"

namespace tessaline {

namespace {
// The drag pointer is an icon file beside the program; without it a drag shows the system's own
// closed hand rather than failing.
QCursor DragCursorFrom(const QString& path)
{
    // The format is given as "ico", so the file is read as an icon; a missing or unreadable file
    // gives a null image and the fallback cursor.
    QImageReader reader(path, "ico");
    const QImage image = reader.read();
    return image.isNull() ? QCursor(Qt::ClosedHandCursor) : QCursor(QPixmap::fromImage(image));
}
}

ListViewEvents::ListViewEvents(QTreeWidget& list, ListViewFileList& files, WindowPointer& pointer, BusyState& busy,
                               FolderScans& scans, const QString& dragCursorFile)
    : m_list(list)
    , m_files(files)
    , m_pointer(pointer)
    , m_busy(busy)
    , m_scans(scans)
    , m_dragCursor(DragCursorFrom(dragCursorFile))
    , m_drag(files)
{
    // Drag and drop events are delivered to the viewport, so it must accept drops too. Mouse
    // tracking makes move events arrive with no button held, so hovering still updates the
    // pointer.
    m_list.setAcceptDrops(true);
    m_list.viewport()->setAcceptDrops(true);
    m_list.viewport()->setMouseTracking(true);
    // Both objects share this filter; eventFilter tells them apart by the watched object.
    m_list.installEventFilter(this);
    m_list.viewport()->installEventFilter(this);
    // The item click comes after the control has selected the pressed entry.
    connect(&m_list, &QTreeWidget::itemPressed, this, [this] { ListView1_ItemClick(); });
}

void ListViewEvents::ListView1_KeyDown(int key)
{
    if (key == Qt::Key_Delete)
        RemoveSelected(m_files, m_busy);
}

void ListViewEvents::ListView1_DblClick()
{
    RemoveSelected(m_files, m_busy);
}

void ListViewEvents::ListView1_MouseDown()
{
    m_drag.press();
}

void ListViewEvents::ListView1_ItemClick()
{
    m_drag.itemClicked();
    m_list.viewport()->setCursor(m_dragCursor);
}

// hoverPosition is 0 whenever no button is down, as mouseEvent passes it.
void ListViewEvents::ListView1_MouseMove(int hoverPosition, int pointerY, int listHeight)
{
    m_pointer.hoverWith(PointerShape::Default, m_busy);
    m_drag.move(hoverPosition, pointerY, listHeight);
}

void ListViewEvents::ListView1_MouseUp()
{
    m_drag.release();
    // Without a pointer of its own the list shows the window's, so the hourglass still shows.
    m_list.viewport()->unsetCursor();
}

bool ListViewEvents::ListView1_OLEDragOver(const QMimeData& data) const
{
    return AcceptsDrop(data);
}

void ListViewEvents::ListView1_OLEDragDrop(const QMimeData& data)
{
    // The items are read while the event's data is still at hand, and the lambda captures them by
    // value, so the deferred add never touches the event.
    const DroppedItems items = ReadDrop(data);
    // The file manager waits until the drop event returns: add afterwards, not inside it.
    QTimer::singleShot(0, this, [this, items] { AddDroppedItems(items, m_scans); });
}

int ListViewEvents::positionAt(const QMouseEvent& event) const
{
    // Below the last row itemAt gives null, which positionOfItem turns into 0.
    return m_files.positionOfItem(m_list.itemAt(event.position().toPoint()));
}

bool ListViewEvents::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses arrive on the control itself, not on its viewport.
    if (watched == &m_list) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            ListView1_KeyDown(key);
            // Only Delete is consumed; other keys pass on, so the control still moves its
            // selection with them.
            return key == Qt::Key_Delete;
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (ListView1_OLEDragOver(*drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        // Drag events are always consumed, so the control's own drop handling never sees them.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // The drop repeats the check made during the drag before it accepts.
        if (!ListView1_OLEDragOver(*drop->mimeData())) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        ListView1_OLEDragDrop(*drop->mimeData());
        return true;
    }
    default:
        // The remaining viewport events go to mouseEvent, which passes on any event it does not
        // handle.
        return mouseEvent(event);
    }
}

bool ListViewEvents::mouseEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        ListView1_MouseDown();
        // The press is not consumed, so the control still selects the entry and then emits
        // itemPressed.
        return false;
    case QEvent::MouseButtonDblClick:
        ListView1_DblClick();
        // The double-click is consumed after removing, so the control does nothing more with it.
        return true;
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        // While a button is down, the hover position is the 1-based row under the pointer, or 0
        // below the last row; otherwise it is 0.
        ListView1_MouseMove(m_drag.mouseIsDown() ? positionAt(*move) : 0, int(move->position().y()),
                            m_list.viewport()->height());
        // The control's own drag-selection would fight the swaps.
        return m_drag.mouseIsDown();
    }
    case QEvent::MouseButtonRelease:
        ListView1_MouseUp();
        // The release is passed on so the control finishes its own click handling.
        return false;
    default:
        return false;
    }
}

} // namespace tessaline
