#pragma once

// C++
#include <array>

// Qt
#include <QList>
#include <QSize>
#include <QString>

class QImage;

namespace tessaline {

// A JPEG that a real encoder wrote at a known quality.
struct EncodedPicture
{
    QString name;  // the encoder and its settings, e.g. "cjpeg 4:4:4 q90"
    QString path;  // empty when the encoder failed
    int quality;   // the quality the encoder was asked for
    int tolerance; // how far the estimate may stray: 0 where the encoder scales libjpeg's own tables
};

// libjpeg's standard luminance and chrominance tables in natural order, as a quality of 50 stores them.
const std::array<int, 64>& StandardLumaTable();
const std::array<int, 64>& StandardChromaTable();

// A photo-like picture: a gradient, a few shapes and grain (as strong as `grain`, 0 to 255), the
// same for the same seed.
QImage PhotoLikePicture(QSize size, quint32 seed, int grain);

// Writes the picture with ImageMagick, cjpeg, GraphicsMagick and Qt's own writer at several
// qualities: 4:4:4 and 4:2:0, grayscale, progressive, 16-bit tables, and tables of our own (the
// standard tables at quality 70, every few values moved a little).
QList<EncodedPicture> WriteEncodedPictures(const QString& folder, const QImage& picture);

// A copy of a JPEG file without its DQT segments: the header still gives the picture's size.
QString CopyWithoutQuantTables(const QString& jpegPath, const QString& copyPath);

} // namespace tessaline
