/*
 * Writes JPEG test pictures to disk, and reads back a file's pixel size and the quality that an
 * external image tool estimates for it. The two writers report a save failure by failing the
 * running test through QTest, and they still return the path they were given.
 */
#include "testpictures.h"

// Qt
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTest>

namespace tessaline {

QString MakeJpeg(const QString& path, QSize size, int quality)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    // White lines every 7 pixels run from (x, 0) to (width - x, height) and cross the gradient,
    // which gives the picture edges as well as smooth shading.
    for (int x = 0; x < size.width(); x += 7)
        painter.drawLine(x, 0, size.width() - x, size.height());
    painter.end();
    if (!image.save(path, "JPEG", quality))
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + path), __FILE__, __LINE__);
    return path;
}

QString MakeFlatJpeg(const QString& path, QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "JPEG", 95))
        QTest::qFail(qPrintable(QStringLiteral("cannot write ") + path), __FILE__, __LINE__);
    return path;
}

QSize PictureSizeOf(const QString& path)
{
    return QImageReader(path).size();
}

int ToolQualityOf(const QString& path)
{
    QProcess identify;
    identify.start(QStringLiteral("/usr/bin/identify"), {QStringLiteral("-format"), QStringLiteral("%Q"), path});
    // The result is -1 when the tool cannot start, runs past 30 seconds or exits with a non-zero
    // code.
    if (!identify.waitForFinished(30000) || identify.exitCode() != 0)
        return -1;
    bool ok = false;
    // Output that is not a whole number, such as empty output, also gives -1.
    const int quality = identify.readAllStandardOutput().trimmed().toInt(&ok);
    return ok ? quality : -1;
}

} // namespace tessaline
