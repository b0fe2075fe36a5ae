/*
 * Builds small JPEGs in memory for decoder stress tests, and reads the process's memory peak. Qt
 * encodes a tiny gradient or flat picture. SegmentsOf walks the encoded marker sequence.
 * WithClaimedSize then overwrites the height and width in each frame header, and JpegOfScans
 * repeats the final scan. PeakResidentBytes lets a test compare memory before and after decoding
 * such a file.
 */
#include "craftedpictures.h"

// POSIX
#include <sys/resource.h>

// Qt
#include <QBuffer>
#include <QColorSpace>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

namespace tessaline {

namespace {
// Quality 50 and optimised Huffman tables keep the output small. Progressive mode makes Qt write
// several scans instead of one.
QByteArray JpegOf(const QImage& image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(50);
    writer.setOptimizedWrite(true);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// Hue steps 7 degrees per column and 3 per row, so pixel (15, 15) gets hue 150. This gives the
// encoder real detail to code.
QImage Gradient(QSize size, QImage::Format format)
{
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor::fromHsv((x * 7 + y * 3) % 360, 200, 220));
    }
    return image;
}

struct Segment
{
    qsizetype at = 0;
    qsizetype length = 0;
    int marker = 0;
};

// The markers of the JPEG up to its end, each scan with its entropy-coded data.
QList<Segment> SegmentsOf(const QByteArray& jpeg)
{
    QList<Segment> segments;
    // Starts past the two-byte start-of-image marker. Stops at end-of-image, at a byte other than
    // 0xff, or when under four bytes remain.
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xff && uchar(jpeg[at + 1]) != 0xd9) {
        const int marker = uchar(jpeg[at + 1]);
        // The length field counts itself but not the marker, hence the extra 2.
        qsizetype end = at + 2 + qFromBigEndian<quint16>(jpeg.constData() + at + 2);
        if (marker == 0xda) {
            // The data runs to the next marker other than a stuffed byte or a restart.
            while (end + 1 < jpeg.size()
                   && !(uchar(jpeg[end]) == 0xff && uchar(jpeg[end + 1]) != 0 && (uchar(jpeg[end + 1]) & 0xf8) != 0xd0))
                ++end;
        }
        segments << Segment{at, end - at, marker};
        at = end;
    }
    return segments;
}
}

QByteArray WithClaimedSize(QByteArray jpeg, QSize claimed)
{
    for (const Segment& segment : SegmentsOf(jpeg)) {
        // Markers 0xc0 to 0xc2 are the baseline, extended and progressive frame headers. After the
        // marker, the length and the precision byte come height at offset 5 and width at offset 7,
        // each 16 bits big-endian.
        if (segment.marker >= 0xc0 && segment.marker <= 0xc2) {
            qToBigEndian<quint16>(quint16(claimed.height()), jpeg.data() + segment.at + 5);
            qToBigEndian<quint16>(quint16(claimed.width()), jpeg.data() + segment.at + 7);
        }
    }
    return jpeg;
}

QByteArray ProgressiveJpegClaiming(QSize claimed, bool adobeRgb)
{
    QImage image = Gradient(QSize(16, 16), QImage::Format_RGB32);
    if (adobeRgb)
        image.setColorSpace(QColorSpace::AdobeRgb);
    return WithClaimedSize(JpegOf(image, true), claimed);
}

QByteArray GrayJpegClaiming(QSize claimed)
{
    return WithClaimedSize(JpegOf(Gradient(QSize(16, 16), QImage::Format_Grayscale8), false), claimed);
}

QByteArray JpegOfScans(QSize size, int scans)
{
    // Flat, so that each scan after the first few takes a dozen bytes or so.
    QImage flat(size, QImage::Format_RGB32);
    flat.fill(QColor(90, 140, 200));
    const QByteArray picture = JpegOf(flat, true);
    const QList<Segment> segments = SegmentsOf(picture);
    // Counts the scans Qt wrote so only the missing ones are appended. When scans is no more than
    // this, nothing is repeated.
    qsizetype written = 0;
    for (const Segment& segment : segments)
        written += segment.marker == 0xda ? 1 : 0;
    const Segment last = segments.last();
    // Keeps everything through the final scan and drops the original end marker, which is appended
    // again below.
    QByteArray crafted = picture.left(last.at + last.length);
    const QByteArray again = picture.mid(last.at, last.length);
    for (qsizetype scan = written; scan < scans; ++scan)
        crafted += again;
    return crafted + QByteArray("\xff\xd9", 2);
}

qint64 PeakResidentBytes()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux, hence the factor of 1024.
    return qint64(usage.ru_maxrss) * 1024;
}

} // namespace tessaline
