#pragma once

// C++
#include <array>
#include <functional>
#include <optional>

// Qt
#include <QByteArray>

class QIODevice;
class QString;

namespace tessaline {

// One quantisation table of a JPEG header, in natural (row by row) order.
struct QuantTable
{
    std::array<quint16, 64> values{};
    bool sixteenBit = false;
};

// The quantisation tables a JPEG header defines before its first scan, by slot, and the slots its
// first (luminance) and second (chrominance) components use.
struct JpegQuantTables
{
    std::array<std::optional<QuantTable>, 4> bySlot;
    int lumaSlot = 0;
    int chromaSlot = 1; // -1 for a one-component picture

    const QuantTable* luma() const;
    // Null too when both components share the luminance table.
    const QuantTable* chroma() const;
};

// Reads the JPEG header from the device's current position up to the first scan, no further.
// Every length is checked against the bytes the device holds, so any bytes are safe to read; bytes
// that are no JPEG give no tables, and a header cut short keeps the tables read before the cut.
JpegQuantTables ReadJpegQuantTables(QIODevice& device);

// How a JPEG header stores its colours: the frame's sample precision and component count (1 gray,
// 3 colour, 4 CMYK), and the ICC profile its APP2 segments carry, empty when there is none or a
// part of it is missing. All zero for bytes that are no JPEG.
struct JpegColours
{
    int precision = 0;
    int components = 0;
    QByteArray iccProfile;
};

// Reads the JPEG header from the device's current position up to the first scan, no further.
JpegColours ReadJpegColours(QIODevice& device);

// True for a JPEG whose data stops before its end-of-image marker: a file cut short in copying or
// downloading. Bytes after the marker are allowed. False for bytes that are no JPEG at all.
// A whole file costs one read of its last bytes; otherwise the picture data is read up to its end
// marker (never the bytes after it), and keepReading runs after every 64 KiB: a caller on the
// window's thread lets events run there, and false ends the check early (its answer is then false).
bool JpegIsCutShort(QIODevice& device, const std::function<bool()>& keepReading = {});
// The same for a file; false when it cannot be opened.
bool JpegIsCutShort(const QString& path, const std::function<bool()>& keepReading = {});

// The quality 1..100 at which libjpeg's scaled standard tables lie closest to the header's (least
// sum of absolute differences, ties to the higher quality); none without a luminance table.
std::optional<int> QualityFromQuantTables(const JpegQuantTables& tables);

// The same for a file; none when it cannot be opened or holds no quantisation tables.
std::optional<int> QualityFromQuantTables(const QString& path);

} // namespace tessaline
