/*
 * Compares pictures by the mean squared difference of their red, green and blue samples, reported
 * as PSNR in dB or as normalised RMSE, and finds the bounding box of pixels far in gray from a
 * background.
 */
#include "picturecompare.h"

// C++
#include <cmath>
#include <limits>

// Qt
#include <QImage>

namespace tessaline {

namespace {
// The mean of the squared differences over the red, green and blue samples; -1 when the pictures
// are missing or differ in size.
double MeanSquareBetween(const QImage& a, const QImage& b)
{
    // Converting both to one 32-bit format lets any two formats be compared sample by sample,
    // ignoring alpha.
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    // An unreadable second picture has size 0 by 0, so it fails the size test against a readable
    // first.
    if (first.isNull() || first.size() != second.size())
        return -1;
    double squares = 0;
    for (int y = 0; y < first.height(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < first.width(); ++x) {
            const double red = qRed(lineA[x]) - qRed(lineB[x]);
            const double green = qGreen(lineA[x]) - qGreen(lineB[x]);
            const double blue = qBlue(lineA[x]) - qBlue(lineB[x]);
            squares += red * red + green * green + blue * blue;
        }
    }
    // Dividing by three samples per pixel gives the mean per sample.
    return squares / (3.0 * first.width() * first.height());
}
}

double PsnrBetween(const QString& a, const QString& b)
{
    const double meanSquare = MeanSquareBetween(QImage(a), QImage(b));
    if (meanSquare < 0)
        return 0;
    if (meanSquare == 0)
        return std::numeric_limits<double>::infinity();
    // For example a mean square of 65.025 gives 255²/65.025 = 1000, so 30 dB.
    return 10.0 * std::log10(255.0 * 255.0 / meanSquare);
}

double RmseBetween(const QImage& a, const QImage& b)
{
    const double meanSquare = MeanSquareBetween(a, b);
    // Dividing by 255 scales the root mean square to 0 for equal pictures up to 1.
    return meanSquare < 0 ? 1.0 : std::sqrt(meanSquare) / 255.0;
}

QRect InkIn(const QImage& image, QRect area, const QColor& background)
{
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // A pixel counts as ink when its gray level differs from the background's by more than
            // 64 of 255.
            if (std::abs(qGray(image.pixel(x, y)) - qGray(background.rgb())) > 64)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

} // namespace tessaline
