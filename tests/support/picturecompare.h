#pragma once

// Qt
#include <QString>

// The peak signal-to-noise ratio in dB of picture b against picture a over their red, green and
// blue samples; 0 when they cannot be read or differ in size, infinity when they are equal.
double PsnrBetween(const QString& a, const QString& b);
