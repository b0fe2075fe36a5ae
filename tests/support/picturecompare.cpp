#include "picturecompare.h"

// C++
#include <cmath>
#include <limits>

// Qt
#include <QImage>

double PsnrBetween(const QString& a, const QString& b)
{
    const QImage first = QImage(a).convertToFormat(QImage::Format_RGB32);
    const QImage second = QImage(b).convertToFormat(QImage::Format_RGB32);
    if (first.isNull() || first.size() != second.size())
        return 0;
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
    if (squares == 0)
        return std::numeric_limits<double>::infinity();
    const double meanSquare = squares / (3.0 * first.width() * first.height());
    return 10.0 * std::log10(255.0 * 255.0 / meanSquare);
}
