#include "picturedecode.h"

// C++
#include <algorithm>
#include <climits>
#include <vector>

// POSIX
#include <unistd.h>

// Qt
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QTransform>

// libjpeg
#include <jerror.h>

// Local
#include "common/stoptoken.h"
#include "jpegblocks.h"
#include "reducedread.h"

namespace tessaline {

namespace {
constexpr qint64 kMiB = 1024 * 1024;
// The pixels as decoded, averaged to the size asked for and turned upright: at most three pictures
// at once, at four bytes a pixel.
constexpr qint64 kPixelBytes = 3 * 4;
// Qt's own 32-bit pixels, whose scaling and colour transforms take its fast paths.
constexpr J_COLOR_SPACE kRgb32Order = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// The smallest scale in eighths at which libjpeg delivers at least readSize.
int EighthsFor(QSize stored, QSize readSize)
{
    if (!readSize.isValid())
        return 8;
    for (int eighths = 1; eighths < 8; ++eighths) {
        if (ScaledSide(stored.width(), eighths) >= readSize.width() && ScaledSide(stored.height(), eighths) >= readSize.height())
            return eighths;
    }
    return 8;
}

// A file that reads as ended once the stop is asked for: the decoder runs out of data and finishes
// at once instead of decoding the rest of the picture.
class StoppableFile : public QFile
{
public:
    explicit StoppableFile(const StopToken* stop)
        : m_stop(stop)
    {
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        return m_stop && m_stop->requested() ? -1 : QFile::readData(data, maxSize);
    }

private:
    const StopToken* m_stop;
};

// Upright as viewers show it, turned as Qt's own readers turn it: mirrored first, then a quarter.
QImage Upright(QImage image, QImageIOHandler::Transformations transformation)
{
    if (transformation & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        image = image.mirrored(transformation & QImageIOHandler::TransformationMirror,
                               transformation & QImageIOHandler::TransformationFlip);
    if (transformation & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

QImage AtReadSize(QImage image, QSize readSize)
{
    if (!readSize.isValid() || image.size() == readSize)
        return image;
    return image.scaled(readSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The top rows of a picture delivered at readSize (its stored size when invalid).
QSize TopOf(QSize readSize, QSize storedSize, int rows)
{
    const QSize whole = readSize.isValid() ? readSize : storedSize;
    return QSize(whole.width(), std::clamp(rows, 1, whole.height()));
}

// The rows libjpeg delivers of a picture outputHeight high before it is averaged to readSize: all of
// them, or those that hold the top rows asked for.
int DecodedRows(int outputHeight, QSize readSize, int storedTopRows)
{
    if (storedTopRows <= 0 || !readSize.isValid() || readSize.height() <= 0)
        return storedTopRows <= 0 ? outputHeight : std::min(outputHeight, storedTopRows);
    return int(std::min<qint64>(outputHeight, (qint64(storedTopRows) * outputHeight + readSize.height() - 1) / readSize.height()));
}

DecodedPicture Failed(DecodedPicture::Status status, QSize storedSize = QSize())
{
    return {status, QImage(), storedSize};
}

// Each step that calls libjpeg holds the setjmp its errors jump back to, and no object with a
// destructor: the picture and the row buffer belong to the caller.
bool StartPixels(jpeg_decompress_struct& reader, JpegTrap& trap, int eighths)
{
    if (setjmp(trap.jump))
        return false;
    reader.scale_num = unsigned(eighths);
    reader.scale_denom = 8;
    reader.out_color_space = reader.num_components == 1 ? JCS_GRAYSCALE
        : reader.num_components == 4                    ? JCS_CMYK
                                                        : kRgb32Order;
    return jpeg_start_decompress(&reader);
}

// Adobe's CMYK JPEGs store their inks inverted, as Qt's own reader takes them.
void CmykToRgb32(const JSAMPLE* cmyk, uchar* line, JDIMENSION width)
{
    auto* pixels = reinterpret_cast<QRgb*>(line);
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
        const int black = cmyk[3];
        pixels[x] = qRgb(cmyk[0] * black / 255, cmyk[1] * black / 255, cmyk[2] * black / 255);
    }
}

bool ReadRows(jpeg_decompress_struct& reader, JpegTrap& trap, QImage& image, JSAMPLE* cmykRow)
{
    if (setjmp(trap.jump))
        return false;
    while (reader.output_scanline < JDIMENSION(image.height())) {
        uchar* line = image.scanLine(int(reader.output_scanline));
        JSAMPROW row = cmykRow ? cmykRow : line;
        if (jpeg_read_scanlines(&reader, &row, 1) != 1)
            return false;
        if (cmykRow)
            CmykToRgb32(cmykRow, line, reader.output_width);
    }
    return true;
}

DecodedPicture::Status StatusAfter(const JpegTrap& trap)
{
    if (trap.stopped)
        return DecodedPicture::Status::Stopped;
    const int code = trap.errors.msg_code;
    if (trap.tooManyScans || code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY)
        return DecodedPicture::Status::OverBound;
    return DecodedPicture::Status::Unreadable;
}

QImageIOHandler::Transformations TransformationOf(int descriptor)
{
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !file.seek(0))
        return QImageIOHandler::TransformationNone;
    return QImageReader(&file).transformation();
}

DecodedPicture DecodeJpeg(int descriptor, QSize measuredSize, QSize readSize, const DecodeLimits& limits)
{
    JpegBlockReader blocks(descriptor, limits.stop, long(std::min<qint64>(limits.memoryBytes, LONG_MAX)));
    if (!blocks.readHeader())
        return Failed(StatusAfter(blocks.trap()));
    const JpegBlockLayout layout = blocks.layout();
    if (layout.size != measuredSize)
        return Failed(DecodedPicture::Status::SizeChanged, layout.size);
    if (layout.components.size() == 2 || layout.components.size() > 4)
        return Failed(DecodedPicture::Status::Unreadable, layout.size);
    if (JpegDecodeBytes(layout, readSize) > limits.memoryBytes)
        return Failed(DecodedPicture::Status::OverBound, layout.size);
    auto& reader = *reinterpret_cast<j_decompress_ptr>(blocks.object());
    if (!StartPixels(reader, blocks.trap(), EighthsFor(layout.size, readSize)))
        return Failed(StatusAfter(blocks.trap()), layout.size);
    QImage image(int(reader.output_width), DecodedRows(int(reader.output_height), readSize, limits.storedTopRows),
                 reader.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull())
        return Failed(DecodedPicture::Status::OverBound, layout.size);
    std::vector<JSAMPLE> cmykRow(reader.out_color_space == JCS_CMYK ? 4 * size_t(reader.output_width) : 0);
    if (!ReadRows(reader, blocks.trap(), image, cmykRow.empty() ? nullptr : cmykRow.data()))
        return Failed(StatusAfter(blocks.trap()), layout.size);
    image = limits.storedTopRows > 0 ? AtReadSize(std::move(image), TopOf(readSize, layout.size, limits.storedTopRows))
                                     : Upright(AtReadSize(std::move(image), readSize), TransformationOf(descriptor));
    // Most pictures carry no profile, and Qt warns of every empty one it is given.
    if (!layout.iccProfile.isEmpty()) {
        const QColorSpace profile = QColorSpace::fromIccProfile(layout.iccProfile);
        if (profile.isValid())
            image.setColorSpace(profile);
    }
    return {DecodedPicture::Status::Decoded, image, layout.size};
}

DecodedPicture DecodeOther(int descriptor, QSize measuredSize, QSize readSize, const DecodeLimits& limits)
{
    StoppableFile file(limits.stop);
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !file.seek(0))
        return Failed(DecodedPicture::Status::Unreadable);
    QImageReader reader(&file);
    const QSize stored = reader.size();
    if (stored.isValid() && stored != measuredSize)
        return Failed(DecodedPicture::Status::SizeChanged, stored);
    const QSize decoded = readSize.isValid() ? readSize : measuredSize;
    if (kPixelBytes * decoded.width() * decoded.height() > limits.memoryBytes)
        return Failed(DecodedPicture::Status::OverBound, stored);
    // Readers that cannot scale while they decode allocate the whole picture first.
    reader.setAllocationLimit(int(std::clamp<qint64>((limits.memoryBytes + kMiB - 1) / kMiB, 1, INT_MAX)));
    if (readSize.isValid())
        reader.setScaledSize(readSize);
    if (limits.storedTopRows > 0)
        reader.setScaledClipRect(QRect(QPoint(0, 0), TopOf(readSize, measuredSize, limits.storedTopRows)));
    const QImageIOHandler::Transformations transformation = reader.transformation();
    QImage image = reader.read();
    if (limits.stop && limits.stop->requested())
        return Failed(DecodedPicture::Status::Stopped, stored);
    if (image.isNull())
        return Failed(DecodedPicture::Status::Unreadable, stored);
    if (limits.storedTopRows > 0)
        return {DecodedPicture::Status::Decoded, image, stored};
    return {DecodedPicture::Status::Decoded, Upright(AtReadSize(std::move(image), readSize), transformation), stored};
}

bool StartsAsJpeg(int descriptor)
{
    unsigned char start[3] = {};
    return ::pread(descriptor, start, sizeof start, 0) == sizeof start && start[0] == 0xff && start[1] == 0xd8
        && start[2] == 0xff;
}
}

qint64 JpegDecodeBytes(const JpegBlockLayout& layout, QSize readSize)
{
    const int eighths = EighthsFor(layout.size, readSize);
    const qint64 pixels = qint64(ScaledSide(layout.size.width(), eighths)) * ScaledSide(layout.size.height(), eighths);
    return (layout.progressive ? layout.coefficientBytes(layout.size) : 0) + kPixelBytes * pixels;
}

DecodedPicture DecodePicture(int descriptor, QSize measuredSize, QSize readSize, const DecodeLimits& limits)
{
    if (limits.stop && limits.stop->requested())
        return Failed(DecodedPicture::Status::Stopped);
    if (StartsAsJpeg(descriptor))
        return DecodeJpeg(descriptor, measuredSize, readSize, limits);
    return DecodeOther(descriptor, measuredSize, readSize, limits);
}

} // namespace tessaline
