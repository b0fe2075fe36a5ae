/*
 * Reads a JPEG's header and coefficient blocks through libjpeg and describes their layout: image
 * size, colour space, progressive and arithmetic flags, each component's sampling and quantisation
 * table, and the embedded ICC profile. JpegBlockReader owns one decompressor whose errors
 * long-jump back to the setjmp of whichever helper made the call, which is why each libjpeg call
 * sits in its own small function. The reader must be created, and readHeader must succeed, before
 * layout or readBlocks mean anything. JpegBlockLayout then derives block counts, the bytes
 * libjpeg's coefficient arrays take, and the layout after a transposing turn.
 */
#include "jpegblocks.h"

// C++
#include <algorithm>
#include <cstdlib>

namespace tessaline {

namespace {
// Each step that calls libjpeg holds the setjmp its errors jump back to, and no object with a
// destructor.
bool Create(jpeg_decompress_struct& reader, JpegTrap& trap)
{
    if (setjmp(trap.jump))
        return false;
    jpeg_create_decompress(&reader);
    return true;
}

bool ReadHeader(jpeg_decompress_struct& reader, JpegTrap& trap)
{
    if (setjmp(trap.jump))
        return false;
    // Keeps APP2 markers, where ICC profile chunks are stored, up to their full length; this has
    // to come before jpeg_read_header, or IccProfileOf later finds nothing.
    jpeg_save_markers(&reader, JPEG_APP0 + 2, 0xFFFF);
    // TRUE makes a stream holding only tables an error, so success means a header with an image.
    return jpeg_read_header(&reader, TRUE) == JPEG_HEADER_OK;
}

jvirt_barray_ptr* ReadCoefficients(jpeg_decompress_struct& reader, JpegTrap& trap)
{
    if (setjmp(trap.jump))
        return nullptr;
    return jpeg_read_coefficients(&reader);
}

// jpeg_read_icc_profile checks the chunks' numbering and allocates the profile with malloc.
QByteArray IccProfileOf(jpeg_decompress_struct& reader, JpegTrap& trap)
{
    JOCTET* data = nullptr;
    unsigned int length = 0;
    if (setjmp(trap.jump))
        return {};
    if (!jpeg_read_icc_profile(&reader, &data, &length))
        return {};
    // The bytes are copied out so that the malloc'd buffer can be freed at once.
    QByteArray profile(reinterpret_cast<const char*>(data), qsizetype(length));
    std::free(data);
    return profile;
}

int CeilDiv(qint64 a, qint64 b)
{
    // Rounds up for positive values: CeilDiv(375, 2) is 188.
    return int((a + b - 1) / b);
}
}

QSize JpegBlockLayout::blockSize() const
{
    int horizontal = 1;
    int vertical = 1;
    for (const Component& component : components) {
        horizontal = std::max(horizontal, component.horizontalSampling);
        vertical = std::max(vertical, component.verticalSampling);
    }
    // The MCU size: a picture sampled 2x2, 1x1, 1x1 gives 16 x 16, and a layout with no components
    // gives 8 x 8.
    return QSize(DCTSIZE * horizontal, DCTSIZE * vertical);
}

QSize JpegBlockLayout::blocksOf(const Component& component, QSize pixelSize) const
{
    const QSize grid = blockSize();
    // Works out to ceil(side x sampling / (8 x largest sampling)), with 64-bit products so large
    // sides cannot overflow. At 4000 pixels wide and 2x2 sampling, the luma is 500 blocks across
    // and each chroma 250.
    return QSize(CeilDiv(qint64(pixelSize.width()) * component.horizontalSampling * DCTSIZE, qint64(grid.width()) * DCTSIZE),
                 CeilDiv(qint64(pixelSize.height()) * component.verticalSampling * DCTSIZE, qint64(grid.height()) * DCTSIZE));
}

qint64 JpegBlockLayout::coefficientBytes(QSize pixelSize) const
{
    qint64 bytes = 0;
    for (const Component& component : components) {
        // libjpeg rounds each component's arrays up to whole sampling units.
        const QSize blocks = blocksOf(component, pixelSize);
        const qint64 across = CeilDiv(blocks.width(), component.horizontalSampling) * qint64(component.horizontalSampling);
        // For 4000 x 3000 at 2x2 sampling, the luma's 375 block rows become 376, so with a
        // 128-byte JBLOCK it takes 500 x 376 x 128 = 24,064,000 bytes.
        const qint64 down = CeilDiv(blocks.height(), component.verticalSampling) * qint64(component.verticalSampling);
        bytes += across * down * qint64(sizeof(JBLOCK));
    }
    return bytes;
}

JpegBlockLayout JpegBlockLayout::turnedBy(BlockTurn turn) const
{
    JpegBlockLayout turned = *this;
    // A turn that keeps rows as rows leaves the layout unchanged.
    if (!turn.transposed)
        return turned;
    turned.size.transpose();
    // Reads from the original components while writing the copy, so each table is transposed from
    // untouched values.
    for (size_t i = 0; i < components.size(); ++i) {
        Component& component = turned.components[i];
        std::swap(component.horizontalSampling, component.verticalSampling);
        for (size_t row = 0; row < DCTSIZE; ++row) {
            for (size_t column = 0; column < DCTSIZE; ++column)
                component.quantTable[column * DCTSIZE + row] = components[i].quantTable[row * DCTSIZE + column];
        }
    }
    return turned;
}

std::optional<JpegBlockLayout> ReadJpegBlockLayout(int descriptor)
{
    // A header needs no blocks: a few tables and the markers kept.
    JpegBlockReader reader(descriptor, nullptr, 16L << 20);
    if (!reader.readHeader())
        return std::nullopt;
    return reader.layout();
}

JpegBlockReader::JpegBlockReader(int descriptor, const StopToken* stop, long maxMemory)
{
    m_trap.stop = stop;
    // The error handler is set before creation, since jpeg_create_decompress can already raise an
    // error.
    m_reader.err = TrapErrors(m_trap);
    m_created = Create(m_reader, m_trap);
    // A failed creation leaves m_created false, which makes readHeader and readBlocks fail and the
    // destructor skip jpeg_destroy_decompress.
    if (!m_created)
        return;
    WatchObject(object(), m_trap, maxMemory);
    ReadFromDescriptor(&m_reader, *m_source, descriptor);
}

JpegBlockReader::~JpegBlockReader()
{
    if (m_created)
        jpeg_destroy_decompress(&m_reader);
}

bool JpegBlockReader::readHeader()
{
    return m_created && ReadHeader(m_reader, m_trap);
}

JpegBlockLayout JpegBlockReader::layout()
{
    JpegBlockLayout layout;
    // These fields are filled by jpeg_read_header, so they hold the picture's values only after
    // readHeader succeeded.
    layout.size = QSize(int(m_reader.image_width), int(m_reader.image_height));
    layout.colourSpace = m_reader.jpeg_color_space;
    layout.progressive = m_reader.progressive_mode;
    layout.arithmetic = m_reader.arith_code;
    for (int i = 0; i < m_reader.num_components; ++i) {
        const jpeg_component_info& info = m_reader.comp_info[i];
        JpegBlockLayout::Component component;
        component.horizontalSampling = info.h_samp_factor;
        component.verticalSampling = info.v_samp_factor;
        // A table the header names but never defines, or a number past the four JPEG allows (the
        // header holds four bits for it), leaves the values zero, which no file has.
        const bool numbered = info.quant_tbl_no >= 0 && info.quant_tbl_no < NUM_QUANT_TBLS;
        if (const JQUANT_TBL* table = numbered ? m_reader.quant_tbl_ptrs[info.quant_tbl_no] : nullptr)
            std::copy(std::begin(table->quantval), std::end(table->quantval), component.quantTable.begin());
        layout.components.push_back(component);
    }
    // Read last, from the APP2 markers that ReadHeader told libjpeg to keep.
    layout.iccProfile = IccProfileOf(m_reader, m_trap);
    return layout;
}

jvirt_barray_ptr* JpegBlockReader::readBlocks()
{
    // The arrays belong to libjpeg's memory manager and are freed by jpeg_destroy_decompress, so
    // the pointer is good only while this reader lives.
    m_blocks = m_created ? ReadCoefficients(m_reader, m_trap) : nullptr;
    return m_blocks;
}

} // namespace tessaline
