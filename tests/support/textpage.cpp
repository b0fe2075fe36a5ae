/*
 * Paints a TextPage's lines of glyph marks, and tells whether a cut before a given row falls
 * inside an inked line.
 */
#include "textpage.h"

// Qt
#include <QPainter>

namespace tessaline {

QImage TextPage::render() const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int line = top; line + inkRows <= size.height(); line += pitch) {
        for (int x = 8, glyph = 0; x < size.width() - 16; x += 4 + glyph % 7, ++glyph)
            painter.fillRect(x, line + glyph % 3, 2 + glyph % 5, inkRows - glyph % 3, QColor(20, 20, 20));
    }
    return image;
}

bool TextPage::cutsText(int row) const
{
    // With top 10, pitch 40 and inkRows 24, row 20 gives inLine 10 and is a cut, while row 45
    // gives 35 and is not.
    const int inLine = (row - top) % pitch;
    return row > top && inLine > 0 && inLine < inkRows && row < size.height();
}

} // namespace tessaline
