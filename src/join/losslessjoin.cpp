#include "losslessjoin.h"

// C++
#include <algorithm>
#include <cmath>
#include <cstring>

// Local
#include "common/stoptoken.h"

namespace tessaline {

namespace {
// What libjpeg's own structures and buffers take beside the blocks.
constexpr qint64 kLibjpegOverhead = 64LL << 20;

// The quantised DC coefficient of a flat block at an 8-bit level: the DCT of a flat block holds
// eight times its level, less the centre 128.
JCOEF FlatDc(double level, quint16 quantiser)
{
    return JCOEF(std::lround(8.0 * (level - 128.0) / std::max<quint16>(quantiser, 1)));
}

// The background's level in each stored component, as libjpeg converts RGB.
std::vector<double> LevelsOf(const QColor& colour, int colourSpace)
{
    const double r = colour.red(), g = colour.green(), b = colour.blue();
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    if (colourSpace == JCS_GRAYSCALE)
        return {y};
    return {y, -0.168735892 * r - 0.331264108 * g + 0.5 * b + 128.0, 0.5 * r - 0.418687589 * g - 0.081312411 * b + 128.0};
}

JDIMENSION RoundUp(JDIMENSION value, int multiple)
{
    const auto step = JDIMENSION(multiple);
    return (value + step - 1) / step * step;
}

bool Stopped(const StopToken* stop)
{
    return stop && stop->requested();
}

// The joined picture as libjpeg writes it from blocks. Each step that calls libjpeg holds the
// setjmp its errors jump back to, and no object with a destructor.
class BlockWriter
{
public:
    BlockWriter(const LosslessJoin& join, const StopToken* stop)
        : m_join(join)
        , m_layout(join.pieces.first().layout)
    {
        m_trap.stop = stop;
        m_writer.err = TrapErrors(m_trap);
    }
    ~BlockWriter()
    {
        if (m_created)
            jpeg_destroy_compress(&m_writer);
    }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    bool start(int descriptor);
    bool fillBackground();
    bool copy(JpegBlockReader& piece, QPoint place);
    bool finish();

    QString message() const { return QString::fromLocal8Bit(m_trap.message); }
    bool stopped() const { return m_trap.stopped; }

private:
    bool create();
    void setParameters();
    void requestArrays();
    void fillRows(int component, JDIMENSION row, JCOEF dc);
    void copyRows(JpegBlockReader& piece, int component, QPoint firstBlock, JDIMENSION row);

    const LosslessJoin& m_join;
    const JpegBlockLayout& m_layout;
    JpegTrap m_trap;
    jpeg_compress_struct m_writer{};
    std::unique_ptr<DescriptorDestination> m_destination = std::make_unique<DescriptorDestination>();
    jvirt_barray_ptr m_arrays[MAX_COMPONENTS]{};
    bool m_created = false;
};

bool BlockWriter::create()
{
    if (setjmp(m_trap.jump))
        return false;
    jpeg_create_compress(&m_writer);
    m_created = true;
    return true;
}

bool BlockWriter::start(int descriptor)
{
    if (!create())
        return false;
    WatchObject(reinterpret_cast<j_common_ptr>(&m_writer), m_trap,
                long(m_layout.coefficientBytes(m_join.size) + kLibjpegOverhead));
    WriteToDescriptor(&m_writer, *m_destination, descriptor);
    if (setjmp(m_trap.jump))
        return false;
    setParameters();
    requestArrays();
    jpeg_write_coefficients(&m_writer, m_arrays);
    // The one profile all pieces share; nothing else of theirs is copied.
    if (!m_layout.iccProfile.isEmpty())
        jpeg_write_icc_profile(&m_writer, reinterpret_cast<const JOCTET*>(m_layout.iccProfile.constData()),
                               unsigned(m_layout.iccProfile.size()));
    return true;
}

void BlockWriter::setParameters()
{
    m_writer.image_width = JDIMENSION(m_join.size.width());
    m_writer.image_height = JDIMENSION(m_join.size.height());
    m_writer.input_components = int(m_layout.components.size());
    m_writer.in_color_space = J_COLOR_SPACE(m_layout.colourSpace);
    jpeg_set_defaults(&m_writer);
    jpeg_set_colorspace(&m_writer, J_COLOR_SPACE(m_layout.colourSpace));
    // Components with equal tables share a slot, as encoders store them.
    int tablesUsed = 0;
    for (size_t i = 0; i < m_layout.components.size(); ++i) {
        const JpegBlockLayout::Component& component = m_layout.components[i];
        jpeg_component_info& info = m_writer.comp_info[i];
        info.h_samp_factor = component.horizontalSampling;
        info.v_samp_factor = component.verticalSampling;
        info.quant_tbl_no = tablesUsed;
        for (size_t earlier = 0; earlier < i; ++earlier) {
            if (m_layout.components[earlier].quantTable == component.quantTable)
                info.quant_tbl_no = m_writer.comp_info[earlier].quant_tbl_no;
        }
        if (info.quant_tbl_no < tablesUsed)
            continue;
        JQUANT_TBL*& table = m_writer.quant_tbl_ptrs[tablesUsed++];
        if (!table)
            table = jpeg_alloc_quant_table(reinterpret_cast<j_common_ptr>(&m_writer));
        std::copy(component.quantTable.begin(), component.quantTable.end(), std::begin(table->quantval));
        table->sent_table = FALSE;
    }
    m_writer.optimize_coding = TRUE;
}

void BlockWriter::requestArrays()
{
    for (size_t i = 0; i < m_layout.components.size(); ++i) {
        const JpegBlockLayout::Component& component = m_layout.components[i];
        const QSize blocks = m_layout.blocksOf(component, m_join.size);
        const int h = component.horizontalSampling;
        const int v = component.verticalSampling;
        m_arrays[i] = (*m_writer.mem->request_virt_barray)(
            reinterpret_cast<j_common_ptr>(&m_writer), JPOOL_IMAGE, FALSE, RoundUp(blocks.width(), h),
            RoundUp(blocks.height(), v), JDIMENSION(v));
    }
}

// Every block, padding included, starts flat: what no piece covers stays so.
bool BlockWriter::fillBackground()
{
    const std::vector<double> levels = LevelsOf(m_join.background, m_layout.colourSpace);
    std::vector<JCOEF> dcs;
    for (size_t i = 0; i < m_layout.components.size(); ++i)
        dcs.push_back(FlatDc(i < levels.size() ? levels[i] : 128.0, m_layout.components[i].quantTable[0]));
    if (setjmp(m_trap.jump))
        return false;
    for (size_t i = 0; i < m_layout.components.size(); ++i) {
        const JDIMENSION step = JDIMENSION(m_layout.components[i].verticalSampling);
        const JDIMENSION rows = JDIMENSION(RoundUp(m_writer.comp_info[i].height_in_blocks, step));
        for (JDIMENSION row = 0; row < rows; row += step) {
            if (Stopped(m_trap.stop)) {
                m_trap.stopped = true;
                return false;
            }
            fillRows(int(i), row, dcs[i]);
        }
    }
    return true;
}

void BlockWriter::fillRows(int component, JDIMENSION row, JCOEF dc)
{
    const jpeg_component_info& info = m_writer.comp_info[component];
    const JDIMENSION across = JDIMENSION(RoundUp(info.width_in_blocks, info.h_samp_factor));
    JBLOCKARRAY blocks = (*m_writer.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&m_writer),
                                                              m_arrays[component], row, JDIMENSION(info.v_samp_factor), TRUE);
    for (int r = 0; r < info.v_samp_factor; ++r) {
        std::memset(blocks[r], 0, across * sizeof(JBLOCK));
        for (JDIMENSION b = 0; b < across; ++b)
            blocks[r][b][0] = dc;
    }
}

bool BlockWriter::copy(JpegBlockReader& piece, QPoint place)
{
    const QSize grid = m_layout.blockSize();
    if (!piece.readBlocks())
        return false;
    // Reading the piece's blocks may fail in its own object, writing them in ours.
    if (setjmp(m_trap.jump))
        return false;
    if (setjmp(piece.trap().jump))
        return false;
    const jpeg_decompress_struct& reader = piece.reader();
    for (int i = 0; i < reader.num_components && i < m_writer.num_components; ++i) {
        const jpeg_component_info& info = m_writer.comp_info[i];
        const QPoint firstBlock(place.x() / grid.width() * info.h_samp_factor, place.y() / grid.height() * info.v_samp_factor);
        const JDIMENSION rows = std::min<JDIMENSION>(reader.comp_info[i].height_in_blocks,
                                                     info.height_in_blocks - std::min<JDIMENSION>(info.height_in_blocks, firstBlock.y()));
        for (JDIMENSION row = 0; row < rows; row += JDIMENSION(info.v_samp_factor)) {
            if (Stopped(m_trap.stop)) {
                m_trap.stopped = true;
                return false;
            }
            copyRows(piece, i, firstBlock, row);
        }
    }
    return true;
}

// One row of sampling units of the piece's component to its place; what lies past the joined
// picture's edge is left out.
void BlockWriter::copyRows(JpegBlockReader& piece, int component, QPoint firstBlock, JDIMENSION row)
{
    const jpeg_component_info& from = piece.reader().comp_info[component];
    const jpeg_component_info& to = m_writer.comp_info[component];
    const JDIMENSION count = std::min<JDIMENSION>(JDIMENSION(to.v_samp_factor), from.height_in_blocks - row);
    const JDIMENSION across = std::min<JDIMENSION>(from.width_in_blocks,
                                                   to.width_in_blocks - std::min<JDIMENSION>(to.width_in_blocks, firstBlock.x()));
    JBLOCKARRAY source = (*piece.object()->mem->access_virt_barray)(piece.object(), piece.blocks()[component], row, count, FALSE);
    JBLOCKARRAY target = (*m_writer.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&m_writer), m_arrays[component],
                                                              JDIMENSION(firstBlock.y()) + row, count, TRUE);
    for (JDIMENSION r = 0; r < count; ++r)
        std::memcpy(target[r] + firstBlock.x(), source[r], across * sizeof(JBLOCK));
}

bool BlockWriter::finish()
{
    if (setjmp(m_trap.jump))
        return false;
    jpeg_finish_compress(&m_writer);
    return true;
}
}

qint64 LosslessJoinBytes(const LosslessJoin& join)
{
    if (join.pieces.isEmpty())
        return 0;
    qint64 largestPiece = 0;
    for (const LosslessPiece& piece : join.pieces)
        largestPiece = std::max(largestPiece, piece.layout.coefficientBytes(piece.layout.size));
    return join.pieces.first().layout.coefficientBytes(join.size) + largestPiece;
}

LosslessWritten WriteLosslessJoin(const LosslessJoin& join, int outputDescriptor, const StopToken* stop,
                                  const std::function<void(double)>& progress)
{
    LosslessWritten written;
    const auto ended = [&](const auto& source, qsizetype piece) {
        written.status = source.stopped() || Stopped(stop) ? LosslessWritten::Status::Stopped : LosslessWritten::Status::Failed;
        written.failure = source.message();
        written.failedPiece = piece;
        return written;
    };
    if (join.pieces.isEmpty())
        return written;
    BlockWriter writer(join, stop);
    if (!writer.start(outputDescriptor) || !writer.fillBackground())
        return ended(writer, -1);
    for (qsizetype i = 0; i < join.pieces.size(); ++i) {
        const LosslessPiece& piece = join.pieces.at(i);
        JpegBlockReader reader(piece.descriptor, stop, long(piece.layout.coefficientBytes(piece.layout.size) + kLibjpegOverhead));
        if (!reader.readHeader())
            return ended(reader, i);
        const JpegBlockLayout found = reader.layout();
        if (found.size != piece.layout.size || !found.blocksMatch(piece.layout)) {
            written.failure = QStringLiteral("The file changed after it was measured.");
            written.failedPiece = i;
            return written;
        }
        if (!writer.copy(reader, piece.place))
            return reader.stopped() || reader.failed() ? ended(reader, i) : ended(writer, -1);
        if (reader.warned())
            written.damagedPieces << i;
        if (progress)
            progress(double(i + 1) / double(join.pieces.size() + 1));
    }
    if (!writer.finish())
        return ended(writer, -1);
    written.status = LosslessWritten::Status::Written;
    return written;
}

} // namespace tessaline
