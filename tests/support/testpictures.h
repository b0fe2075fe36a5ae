#pragma once

// Qt
#include <QSize>
#include <QString>

namespace tessaline {

// Writes a JPEG picture of the given size with a pattern that compresses like a photo would;
// returns its path. Fails the running test when it cannot be written.
QString MakeJpeg(const QString& path, QSize size, int quality = 85);

// The pixel size of a picture file, read from its header.
QSize PictureSizeOf(const QString& path);

// The quality the image tool sees in a JPEG file (its "%Q" estimate), or -1.
int ToolQualityOf(const QString& path);

} // namespace tessaline
