#pragma once

// C++
#include <array>
#include <memory>
#include <optional>
#include <vector>

// Qt
#include <QByteArray>
#include <QSize>
#include <QString>

// Local
#include "libjpegcalls.h"

namespace tessaline {

class StopToken;

// How a picture's stored blocks turn to show it upright, as its EXIF orientation asks: transposed
// first (across becomes down), then mirrored across (left and right swap) or down (top and bottom
// swap). A lossless turn moves whole blocks and changes only the signs and order of coefficients.
struct BlockTurn
{
    bool transposed = false;
    bool mirroredAcross = false;
    bool mirroredDown = false;

    bool none() const { return !transposed && !mirroredAcross && !mirroredDown; }
    bool operator==(const BlockTurn&) const = default;
};

// How a JPEG stores its quantised blocks, from its header: what decides whether pictures can be
// joined by copying their blocks.
struct JpegBlockLayout
{
    struct Component
    {
        int horizontalSampling = 1;
        int verticalSampling = 1;
        // Its quantisation table, in natural order.
        std::array<quint16, DCTSIZE2> quantTable{};
        bool operator==(const Component&) const = default;
    };

    QSize size;
    // libjpeg's J_COLOR_SPACE of the stored data: the lossless engine takes gray and YCbCr.
    int colourSpace = JCS_UNKNOWN;
    std::vector<Component> components;
    bool progressive = false;
    bool arithmetic = false;
    QByteArray iccProfile;

    // The pixels of one block of the largest sampling: every seam of a lossless join lies on this grid.
    QSize blockSize() const;
    // The blocks one component of a picture of pixelSize holds across and down.
    QSize blocksOf(const Component& component, QSize pixelSize) const;
    // The bytes the quantised blocks of a picture of pixelSize take in memory.
    qint64 coefficientBytes(QSize pixelSize) const;
    // The layout of the picture turned upright: sides, sampling and quantisation tables transposed
    // with the blocks; mirroring changes none of them.
    JpegBlockLayout turnedBy(BlockTurn turn) const;
    // Same components, sampling and tables: blocks of one fit the other's.
    bool blocksMatch(const JpegBlockLayout& other) const { return colourSpace == other.colourSpace && components == other.components; }
};

// The layout of the JPEG behind the open descriptor, read from its start up to the first scan;
// none for a file libjpeg cannot read as one.
std::optional<JpegBlockLayout> ReadJpegBlockLayout(int descriptor);

// One JPEG read through libjpeg, all of whose errors come back as a message: its header, then its
// quantised blocks, held until it goes.
class JpegBlockReader
{
public:
    // Reads no more than maxMemory bytes of blocks; a set stop token ends the reading early.
    JpegBlockReader(int descriptor, const StopToken* stop, long maxMemory);
    ~JpegBlockReader();
    JpegBlockReader(const JpegBlockReader&) = delete;
    JpegBlockReader& operator=(const JpegBlockReader&) = delete;

    // False, with the reason in message(), when the header cannot be read.
    bool readHeader();
    JpegBlockLayout layout();
    // Every component's blocks; null, with the reason in message(), when they cannot be read.
    jvirt_barray_ptr* readBlocks();
    // The blocks read, for the caller's own libjpeg calls, whose errors jump to trap().
    jvirt_barray_ptr* blocks() const { return m_blocks; }
    JpegTrap& trap() { return m_trap; }
    j_common_ptr object() { return reinterpret_cast<j_common_ptr>(&m_reader); }
    const jpeg_decompress_struct& reader() const { return m_reader; }

    QString message() const { return QString::fromLocal8Bit(m_trap.message); }
    bool stopped() const { return m_trap.stopped; }
    bool failed() const { return m_trap.message[0] != '\0'; }
    // Damaged data read on: data that ends early or breaks its own rules.
    bool warned() const { return m_trap.warnings > 0; }

private:
    JpegTrap m_trap;
    jpeg_decompress_struct m_reader{};
    std::unique_ptr<DescriptorSource> m_source = std::make_unique<DescriptorSource>();
    jvirt_barray_ptr* m_blocks = nullptr;
    bool m_created = false;
};

} // namespace tessaline
