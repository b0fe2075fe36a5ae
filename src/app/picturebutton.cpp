/*
 * Draws a push button as its bevel, then an arrow picture, then the caption wrapped under it. Each
 * paint sizes the arrow to whatever room the caption leaves, and m_arrow picks whether it points
 * up or down.
 */
#include "picturebutton.h"

// Qt
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tessaline {

PictureButton::PictureButton(Arrow arrow, const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , m_arrow(arrow)
{
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    // The caption gets two font lines at the bottom and the picture the rest. For example, an
    // 80x100 button with a 15-pixel font gives a 72x88 area, a 30-pixel caption band and a 72x58
    // picture area.
    const QRect area = rect().adjusted(4, 6, -4, -6);
    const int textHeight = fontMetrics().height() * 2;
    const QRect pictureArea(area.left(), area.top(), area.width(), area.height() - textHeight);
    const QRect textArea(area.left(), pictureArea.bottom() + 1, area.width(), textHeight);

    // The picture: a filled arrow with a shaft, pointing the way the entry moves.
    const qreal side = std::min(pictureArea.width(), pictureArea.height()) * 0.8;
    const QPointF centre = QRectF(pictureArea).center();
    const qreal half = side / 2;
    const qreal shaft = side / 5;
    // The polygon is centred on (0,0) with its tip at y = -half. With a 72x58 picture area, side
    // is 46.4, half is 23.2 and the shaft is 9.28 wide either side.
    QPolygonF shape{{0, -half}, {half, 0}, {shaft, 0}, {shaft, half}, {-shaft, half}, {-shaft, 0}, {-half, 0}};
    // Mirroring every y turns the upward tip into a downward one before the shape is moved onto
    // the centre.
    if (m_arrow == Arrow::Down) {
        for (QPointF& point : shape)
            point.setY(-point.y());
    }
    shape.translate(centre);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? QColor(0x2a, 0x6f, 0xb8) : palette().color(QPalette::Disabled, QPalette::ButtonText));
    painter.drawPolygon(shape);

    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(textArea, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic, text());
}

} // namespace tessaline
