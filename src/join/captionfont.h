#pragma once

// Qt
#include <QString>

namespace tessaline {

// The font file the captions are drawn with, given to the tool by path so that it never looks a
// font up by name in the user's configuration; the program measures with the same file.
inline constexpr char kCaptionFontPath[] = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";

// The width in pixels that the caption font gives text at this pixel size, with its kerning, as
// the tool lays it out; none when the font file cannot be read.
int CaptionTextWidth(const QString& text, int pixelSize);

// The text, or when it is wider than width, as much of its start and end as fits with "…"
// between them.
QString ElidedInTheMiddle(const QString& text, int pixelSize, int width);

} // namespace tessaline
