#pragma once

// Qt
#include <QString>

class QImage;

namespace tessaline {

// The peak signal-to-noise ratio in dB of picture b against picture a over their red, green and
// blue samples; 0 when they cannot be read or differ in size, infinity when they are equal.
double PsnrBetween(const QString& a, const QString& b);

// The root mean square difference of the red, green and blue samples of two pictures, from 0 (equal)
// to 1; 1 when either is missing or they differ in size.
double RmseBetween(const QImage& a, const QImage& b);

} // namespace tessaline
