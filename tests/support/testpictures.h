#pragma once

// Qt
#include <QColor>
#include <QSize>
#include <QString>

namespace tessaline {

// Writes a JPEG picture of the given size with a pattern that compresses like a photo would;
// returns its path. Fails the running test when it cannot be written.
QString MakeJpeg(const QString& path, QSize size, int quality = 85);

// Writes a JPEG picture of one colour, at quality 95 so that it decodes within a step or two of it.
QString MakeFlatJpeg(const QString& path, QSize size, const QColor& colour);
// The pixel size of a picture file, read from its header.
QSize PictureSizeOf(const QString& path);

// The quality the image tool sees in a JPEG file (its "%Q" estimate), or -1.
int ToolQualityOf(const QString& path);

} // namespace tessaline
