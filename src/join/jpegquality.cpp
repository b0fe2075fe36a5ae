#include "jpegquality.h"

// C++
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>

// Qt
#include <QByteArray>
#include <QFile>
#include <QMap>

namespace tessaline {

namespace {
// libjpeg's standard tables (the JPEG standard's Annex K), natural order.
constexpr std::array<int, 64> kStandardLuma = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kStandardChroma = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Where the n-th value a DQT segment stores (zigzag order) sits in the natural order.
constexpr std::array<int, 64> kNaturalOrder = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr int kMarkerDqt = 0xDB;
constexpr int kMarkerApp2 = 0xE2;
constexpr int kMarkerSos = 0xDA;
constexpr int kMarkerEoi = 0xD9;

bool IsFrameStart(int marker)
{
    // 0xC4, 0xC8 and 0xCC share the range but define Huffman tables, an extension and arithmetic coding.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool HasNoLength(int marker)
{
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

int ByteAt(const QByteArray& bytes, qsizetype at)
{
    return static_cast<unsigned char>(bytes[at]);
}

std::optional<int> NextByte(QIODevice& device)
{
    char byte = 0;
    if (!device.getChar(&byte))
        return std::nullopt;
    return static_cast<unsigned char>(byte);
}

// The code of the next marker, skipping the fill bytes 0xFF before it; none when the bytes there are no marker.
std::optional<int> NextMarker(QIODevice& device)
{
    if (NextByte(device) != 0xFF)
        return std::nullopt;
    std::optional<int> code = NextByte(device);
    while (code == 0xFF)
        code = NextByte(device);
    if (code == 0x00)
        return std::nullopt;
    return code;
}

// Stores every table of one DQT segment; false for a segment that breaks off or names an impossible table.
bool ReadTables(const QByteArray& segment, JpegQuantTables& tables)
{
    qsizetype at = 0;
    while (at < segment.size()) {
        const int precision = ByteAt(segment, at) >> 4;
        const int slot = ByteAt(segment, at) & 0x0F;
        ++at;
        const int width = precision + 1;
        if (precision > 1 || slot > 3 || segment.size() - at < 64 * width)
            return false;
        QuantTable table;
        table.sixteenBit = precision == 1;
        for (int n = 0; n < 64; ++n) {
            const qsizetype from = at + qsizetype(n) * width;
            const int value = width == 1 ? ByteAt(segment, from) : ByteAt(segment, from) << 8 | ByteAt(segment, from + 1);
            table.values[kNaturalOrder[n]] = quint16(value);
        }
        tables.bySlot[slot] = table;
        at += 64 * width;
    }
    return true;
}

// Takes the table slots of the first two components from a frame header.
void ReadComponentSlots(const QByteArray& segment, JpegQuantTables& tables)
{
    constexpr int componentsAt = 5;
    if (segment.size() <= componentsAt)
        return;
    const int components = ByteAt(segment, componentsAt);
    if (components < 1 || segment.size() < componentsAt + 1 + 3 * components)
        return;
    const int luma = ByteAt(segment, componentsAt + 3);
    const int chroma = components > 1 ? ByteAt(segment, componentsAt + 6) : -1;
    if (luma > 3 || chroma > 3)
        return;
    tables.lumaSlot = luma;
    tables.chromaSlot = chroma;
}

// libjpeg's table for a quality: the standard table scaled and clamped as jpeg_set_quality does,
// to 255 where the file stores bytes.
int ScaledValue(int standard, int quality, bool sixteenBit)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    const int value = (standard * scale + 50) / 100;
    return std::clamp(value, 1, sixteenBit ? 32767 : 255);
}

int Distance(const QuantTable& table, const std::array<int, 64>& standard, int quality)
{
    int sum = 0;
    for (int i = 0; i < 64; ++i)
        sum += std::abs(table.values[i] - ScaledValue(standard[i], quality, table.sixteenBit));
    return sum;
}

bool StartsJpeg(QIODevice& device)
{
    return NextByte(device) == 0xFF && NextByte(device) == 0xD8;
}

enum class HeaderEnd { FirstScan, OutOfBytes, Other };

// Walks the header's segments after the start-of-image marker up to the first scan and hands each
// frame header, quantisation table and APP2 (ICC profile) segment to take, which says whether to go
// on. Every other segment is skipped unread.
HeaderEnd WalkHeader(QIODevice& device, const std::function<bool(int marker, const QByteArray& segment)>& take)
{
    for (;;) {
        const std::optional<int> marker = NextMarker(device);
        if (!marker)
            return device.atEnd() ? HeaderEnd::OutOfBytes : HeaderEnd::Other;
        if (marker == kMarkerSos)
            return HeaderEnd::FirstScan;
        if (marker == kMarkerEoi)
            return HeaderEnd::Other;
        if (HasNoLength(*marker))
            continue;
        const std::optional<int> high = NextByte(device);
        const std::optional<int> low = NextByte(device);
        if (!high || !low)
            return HeaderEnd::OutOfBytes;
        if ((*high << 8 | *low) < 2)
            return HeaderEnd::Other;
        const qint64 length = (*high << 8 | *low) - 2;
        if (*marker != kMarkerDqt && *marker != kMarkerApp2 && !IsFrameStart(*marker)) {
            if (device.skip(length) != length)
                return HeaderEnd::OutOfBytes;
            continue;
        }
        const QByteArray segment = device.read(length);
        if (segment.size() != length)
            return HeaderEnd::OutOfBytes;
        if (!take(*marker, segment))
            return HeaderEnd::Other;
    }
}

constexpr qint64 kChunk = 64 * 1024;

// Whether the last bytes of the device hold an end-of-image marker after from: the common case of
// a whole file, whatever short trailer follows it, with one read at the end.
bool EndMarkerInTail(QIODevice& device, qint64 from)
{
    const qint64 start = std::max(from, device.size() - kChunk);
    if (!device.seek(start))
        return false;
    const QByteArray tail = device.read(device.size() - start);
    return tail.lastIndexOf("\xFF\xD9") >= 0;
}

// Whether an end-of-image marker follows from, read forward chunk by chunk. The picture data
// never holds the bytes FF D9 otherwise (a data byte FF is always followed by 00 or a restart
// marker), so the first such pair ends the picture: a long trailer after it (padding, a phone's
// video) is never read, and only a file cut short is read to its end. keepReading runs after each
// chunk; false ends the search as if the marker were found, so that nothing is said of the file.
bool EndMarkerAhead(QIODevice& device, qint64 from, const std::function<bool()>& keepReading)
{
    if (!device.seek(from))
        return false;
    bool lastWasFf = false;
    for (;;) {
        const QByteArray bytes = device.read(kChunk);
        if (bytes.isEmpty())
            return false;
        if (lastWasFf && ByteAt(bytes, 0) == kMarkerEoi)
            return true;
        if (bytes.contains("\xFF\xD9"))
            return true;
        // A pair split between two chunks is seen through the last byte of the first.
        lastWasFf = ByteAt(bytes, bytes.size() - 1) == 0xFF;
        if (keepReading && !keepReading())
            return true;
    }
}

bool EndMarkerFollows(QIODevice& device, qint64 from, const std::function<bool()>& keepReading)
{
    return EndMarkerInTail(device, from) || EndMarkerAhead(device, from, keepReading);
}
}

const QuantTable* JpegQuantTables::luma() const
{
    const std::optional<QuantTable>& table = bySlot[lumaSlot];
    return table ? &*table : nullptr;
}

const QuantTable* JpegQuantTables::chroma() const
{
    if (chromaSlot < 0 || chromaSlot == lumaSlot)
        return nullptr;
    const std::optional<QuantTable>& table = bySlot[chromaSlot];
    return table ? &*table : nullptr;
}

JpegQuantTables ReadJpegQuantTables(QIODevice& device)
{
    JpegQuantTables tables;
    if (!StartsJpeg(device))
        return tables;
    WalkHeader(device, [&](int marker, const QByteArray& segment) {
        if (IsFrameStart(marker)) {
            ReadComponentSlots(segment, tables);
            return true;
        }
        return marker != kMarkerDqt || ReadTables(segment, tables);
    });
    return tables;
}

JpegColours ReadJpegColours(QIODevice& device)
{
    // Each APP2 segment of a profile starts "ICC_PROFILE\0", its number from 1 and the count.
    static const QByteArray iccTag("ICC_PROFILE", 12);
    constexpr qsizetype chunkAt = 14;
    JpegColours colours;
    if (!StartsJpeg(device))
        return colours;
    QMap<int, QByteArray> chunks;
    int chunkCount = 0;
    const bool reachedScan = WalkHeader(device, [&](int marker, const QByteArray& segment) {
        if (IsFrameStart(marker) && segment.size() > 5) {
            colours.precision = ByteAt(segment, 0);
            colours.components = ByteAt(segment, 5);
        } else if (marker == kMarkerApp2 && segment.size() > chunkAt && segment.startsWith(iccTag)) {
            chunks.insert(ByteAt(segment, 12), segment.mid(chunkAt));
            chunkCount = ByteAt(segment, 13);
        }
        return true;
    }) == HeaderEnd::FirstScan;
    // A profile with a chunk missing is no profile at all.
    if (!reachedScan || chunks.isEmpty() || chunks.size() != chunkCount || chunks.firstKey() != 1
        || chunks.lastKey() != chunkCount)
        return colours;
    for (const QByteArray& chunk : std::as_const(chunks))
        colours.iccProfile += chunk;
    return colours;
}

bool JpegIsCutShort(QIODevice& device, const std::function<bool()>& keepReading)
{
    if (!StartsJpeg(device))
        return false;
    switch (WalkHeader(device, [](int, const QByteArray&) { return true; })) {
    case HeaderEnd::FirstScan:
        return !EndMarkerFollows(device, device.pos(), keepReading);
    case HeaderEnd::OutOfBytes:
        return true;
    case HeaderEnd::Other:
        break;
    }
    return false;
}

bool JpegIsCutShort(const QString& path, const std::function<bool()>& keepReading)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && JpegIsCutShort(file, keepReading);
}

std::optional<int> QualityFromQuantTables(const JpegQuantTables& tables)
{
    const QuantTable* luma = tables.luma();
    if (!luma)
        return std::nullopt;
    const QuantTable* chroma = tables.chroma();
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    // From the top down, so that of two equally close qualities the higher one stays.
    for (int quality = 100; quality >= 1 && bestDistance > 0; --quality) {
        int distance = Distance(*luma, kStandardLuma, quality);
        if (chroma)
            distance += Distance(*chroma, kStandardChroma, quality);
        if (distance < bestDistance) {
            best = quality;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<int> QualityFromQuantTables(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QualityFromQuantTables(ReadJpegQuantTables(file));
}

} // namespace tessaline
