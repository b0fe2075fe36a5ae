#pragma once

// Qt
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaline {

// A tall page as a screen shows it, scrolled and captured in overlapping parts: the fixed header
// band on top of each capture, then the page from where it was scrolled to, then a fixed footer band.
struct ScrolledCaptures
{
    // The header band over the page without any scrolling, the footer under it: what the captures
    // joined without their overlaps must give.
    QImage whole;
    QList<QImage> captures;
};

// A page width pixels wide of lines of text, gaps between paragraphs, coloured shapes and speech
// bubbles, drawn with QPainter in a font file that comes with the tests' dependencies, the same
// for the same seed.
QImage DrawnPage(int width, int height, int seed = 1);

// Captures the page in parts of captureHeight under a header band headerHeight high (and over a
// footer band footerHeight high), each scrolled from the last by the next of steps (rows of the page).
ScrolledCaptures CaptureScrolled(const QImage& page, int headerHeight, int captureHeight, const QList<int>& steps,
                                 int footerHeight = 0);

// Writes each capture into folder as shot-1.png, shot-2.png, ... (or .jpg at quality) and returns
// the paths in order. Fails the running test when one cannot be written.
QStringList SaveCaptures(const QList<QImage>& captures, const QString& folder, const char* format, int quality = -1);

} // namespace tessaline
