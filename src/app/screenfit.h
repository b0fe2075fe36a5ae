#pragma once

// Qt
#include <QSize>

class QWidget;

namespace tessaline {

// A window whose controls keep fixed places, on screens of any size: the controls on a canvas of
// the layout's size inside a scroll area that fills the window.

// Moves the window's own controls onto a new canvas of canvasSize, in their order, so that the tab
// order stays; returns the canvas. A control the keys move the focus to scrolls into view.
QWidget* HoldInScrollArea(QWidget& window, QSize canvasSize);
// The window exactly as large as whole where the screen has room for it; on a smaller screen as
// large as the screen, scrolling, and free to be made larger again up to whole.
void FitToScreen(QWidget& window, QSize whole);
void CentreOnScreen(QWidget& window);

} // namespace tessaline
