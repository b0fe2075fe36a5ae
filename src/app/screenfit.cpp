#include "screenfit.h"

// Qt
#include <QApplication>
#include <QFocusEvent>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace tessaline {

namespace {
const QScreen* ScreenOf(const QWidget& window)
{
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

// The scroll area brings a control into view only when Tab reaches it; a mnemonic or the arrow
// keys would leave the control they focus out of sight, to be changed unseen. A click needs no
// scrolling: the control is under the pointer, and moving it would pull it away from a drag. Nor
// does coming back to the window, which would undo the user's own scrolling.
bool MovedByKeys(Qt::FocusReason reason)
{
    return reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason;
}

class FocusInView : public QObject
{
public:
    explicit FocusInView(QScrollArea& scroll)
        : QObject(&scroll)
        , m_scroll(scroll)
    {
        // Focus events go to the focused control itself, not through its parents.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && MovedByKeys(static_cast<QFocusEvent&>(*event).reason())) {
            auto* control = qobject_cast<QWidget*>(watched);
            if (control && m_scroll.widget() && m_scroll.widget()->isAncestorOf(control))
                m_scroll.ensureWidgetVisible(control);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollArea& m_scroll;
};
}

QWidget* HoldInScrollArea(QWidget& window, QSize canvasSize)
{
    // The canvas is made inside the window first, so the controls keep their tab order.
    auto* canvas = new QWidget(&window);
    canvas->setFixedSize(canvasSize);
    for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control != canvas)
            control->setParent(canvas);
    }
    auto* scroll = new QScrollArea(&window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(canvas);
    // The window's own background, white or the skin's, shows through; the scroll area would
    // paint both over it.
    scroll->viewport()->setAutoFillBackground(false);
    canvas->setAutoFillBackground(false);
    new FocusInView(*scroll);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return canvas;
}

void FitToScreen(QWidget& window, QSize whole)
{
    const QScreen* screen = ScreenOf(window);
    // Room for the title bar and the frame, which the window manager adds.
    const QSize room = screen ? screen->availableGeometry().size() - QSize(16, 48) : whole;
    if (whole.width() <= room.width() && whole.height() <= room.height()) {
        window.setFixedSize(whole);
        return;
    }
    window.setMinimumSize(whole.boundedTo(QSize(320, 240)));
    window.setMaximumSize(whole);
    window.resize(whole.boundedTo(room));
}

void CentreOnScreen(QWidget& window)
{
    const QScreen* screen = ScreenOf(window);
    if (!screen)
        return;
    QRect frame(QPoint(), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

} // namespace tessaline
