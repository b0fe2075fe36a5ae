#include "screenfit.h"

// Qt
#include <QGuiApplication>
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
