#pragma once

// C++
#include <array>

// Qt
#include <QColor>
#include <QImage>
#include <QString>

namespace tessaline {

// The font files captions are drawn with, given to the tool by path so that it never looks a font
// up by name in the user's configuration; the program measures with the same files. Liberation
// Sans (Latin, Greek, Cyrillic) first; then WenQuanYi Micro Hei, which has those scripts and
// Chinese, Japanese and Korean too.
inline constexpr std::array<const char*, 2> kCaptionFontPaths = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
};

// The caption font with a glyph for every character of text, the first such; when none has them
// all, the one that lacks the fewest.
QString CaptionFontFor(const QString& text);

// The width in pixels that the font file gives text at this pixel size, with its kerning, as the
// tool lays it out; none when the font file cannot be read.
int CaptionTextWidth(const QString& text, int pixelSize, const QString& fontPath);

// A band of size in background with text drawn centred on it in ink, from the font file at this
// pixel size, as the tool draws it to within a pixel or so; a band without text when the font
// file cannot be read.
QImage DrawnCaptionBand(const QString& text, QSize size, int pixelSize, const QString& fontPath, QColor ink, QColor background);

// The text, or when it is wider than width, as much of its start and end as fits with "…"
// between them.
QString ElidedInTheMiddle(const QString& text, int pixelSize, int width, const QString& fontPath);

} // namespace tessaline
