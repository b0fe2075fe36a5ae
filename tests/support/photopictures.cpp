/*
 * Paints a synthetic photograph into a QImage and saves it as JPEG: a vertical sky gradient, 24
 * soft colour blobs, then per-pixel noise.
 */
#include "photopictures.h"

// Qt
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTest>

namespace tessaline {

QString MakePhotoJpeg(const QString& path, QSize size, int quality)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(230, 190, 120));
    painter.fillRect(image.rect(), sky);
    // Seeding from the size makes the picture repeatable per size: 640 by 480 seeds 640 × 65536 +
    // 480.
    QRandomGenerator random(quint32(size.width() * 65536 + size.height()));
    for (int i = 0; i < 24; ++i) {
        const QPointF centre(random.bounded(size.width()), random.bounded(size.height()));
        // Radii run from 4 up to a quarter of the larger side above that.
        const double radius = 4 + random.bounded(std::max(size.width(), size.height()) / 4.0);
        QRadialGradient blob(centre, radius);
        const QColor colour = QColor::fromHsv(random.bounded(360), 120 + random.bounded(120), 80 + random.bounded(170));
        blob.setColorAt(0, colour);
        // Solid to 70% of the radius, then fading to transparent, so no blob has a hard edge.
        blob.setColorAt(0.7, colour);
        blob.setColorAt(1, QColor(colour.red(), colour.green(), colour.blue(), 0));
        painter.setBrush(blob);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(centre, radius, radius);
    }
    // The painter must be ended before the pixels are changed directly below.
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // bounded(7) gives 0 to 6, so the noise is -3 to +3 on all three channels alike,
            // clamped to 0 to 255.
            const int noise = int(random.bounded(7)) - 3;
            line[x] = qRgb(qBound(0, qRed(line[x]) + noise, 255), qBound(0, qGreen(line[x]) + noise, 255),
                           qBound(0, qBlue(line[x]) + noise, 255));
        }
    }
    if (!image.save(path, "JPEG", quality))
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + path), __FILE__, __LINE__);
    return path;
}

} // namespace tessaline
