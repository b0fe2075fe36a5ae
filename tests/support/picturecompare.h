#pragma once

// Qt
#include <QColor>
#include <QRect>
#include <QString>

class QImage;

namespace tessaline {

// The peak signal-to-noise ratio in dB of picture b against picture a over their red, green and
// blue samples; 0 when they cannot be read or differ in size, infinity when they are equal.
double PsnrBetween(const QString& a, const QString& b);

// The root mean square difference of the red, green and blue samples of two pictures, from 0 (equal)
// to 1; 1 when either is missing or they differ in size.
double RmseBetween(const QImage& a, const QImage& b);

// The smallest rectangle in area of image holding the pixels whose gray level is far from the
// background's: the text drawn on it, past the ringing of JPEG around it. Empty when there are none.
QRect InkIn(const QImage& image, QRect area, const QColor& background);

} // namespace tessaline
