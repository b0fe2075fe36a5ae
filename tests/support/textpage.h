#pragma once

// Qt
#include <QImage>
#include <QSize>

namespace tessaline {

// A page of text as a screenshot shows it: lines of dark glyph-like marks inkRows high, one every
// pitch rows from the first at top, on white.
struct TextPage
{
    QSize size;
    int pitch = 40;
    int inkRows = 24;
    int top = 10;

    QImage render() const;
    // A cut before this row of the page runs through a line of text.
    bool cutsText(int row) const;
};

} // namespace tessaline
