#include "losslessjoin.h"

// C++
#include <algorithm>
#include <cmath>
#include <cstring>

// Qt
#include <QRect>

// libjpeg
#include <jerror.h>

// Local
#include "common/stoptoken.h"
#include "huffmantables.h"

namespace tessaline {

namespace {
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

// One block's coefficients as its turn leaves them: a transpose swaps the frequencies across and
// down; a mirror negates the ones that are odd in its direction, as a cosine of odd frequency
// changes sign about the block's centre.
void TurnBlock(const JCOEF* from, JCOEF* to, BlockTurn turn)
{
    for (int row = 0; row < DCTSIZE; ++row) {
        for (int column = 0; column < DCTSIZE; ++column) {
            const int down = turn.transposed ? column : row;
            const int across = turn.transposed ? row : column;
            const bool negated = (turn.mirroredAcross && (across & 1)) != (turn.mirroredDown && (down & 1));
            const JCOEF value = from[row * DCTSIZE + column];
            to[down * DCTSIZE + across] = negated ? JCOEF(-value) : value;
        }
    }
}

// Where libjpeg decodes a piece whose blocks go unchanged to their place: straight into the joined
// picture's arrays, each component's rows from the piece's first block on. Its methods take the
// place of the piece's memory manager's for the arrays of blocks, which libjpeg asks for one a
// component, in order.
struct InPlaceArrays
{
    struct Array
    {
        JDIMENSION across = 0;
        std::vector<JBLOCKROW> rows;
    };
    jpeg_memory_mgr libjpegMethods{};
    size_t handedOut = 0;
    std::vector<Array> arrays;
};

InPlaceArrays& InPlaceOf(j_common_ptr object)
{
    return *static_cast<InPlaceArrays*>(object->client_data);
}

jvirt_barray_ptr RequestInPlace(j_common_ptr object, int, boolean, JDIMENSION across, JDIMENSION rows, JDIMENSION)
{
    InPlaceArrays& inPlace = InPlaceOf(object);
    if (inPlace.handedOut >= inPlace.arrays.size())
        ERREXIT(object, JERR_BAD_VIRTUAL_ACCESS);
    InPlaceArrays::Array& array = inPlace.arrays[inPlace.handedOut++];
    if (across != array.across || rows != array.rows.size())
        ERREXIT(object, JERR_BAD_VIRTUAL_ACCESS);
    return reinterpret_cast<jvirt_barray_ptr>(&array);
}

JBLOCKARRAY AccessInPlace(j_common_ptr object, jvirt_barray_ptr handle, JDIMENSION first, JDIMENSION count, boolean writable)
{
    InPlaceArrays& inPlace = InPlaceOf(object);
    for (InPlaceArrays::Array& array : inPlace.arrays) {
        if (handle != reinterpret_cast<jvirt_barray_ptr>(&array))
            continue;
        if (first > array.rows.size() || count > array.rows.size() - first)
            ERREXIT(object, JERR_BAD_VIRTUAL_ACCESS);
        return array.rows.data() + first;
    }
    return (*inPlace.libjpegMethods.access_virt_barray)(object, handle, first, count, writable);
}

// The joined picture as libjpeg writes it from blocks. Each step that calls libjpeg holds the
// setjmp its errors jump back to, and no object with a destructor.
class BlockWriter
{
public:
    BlockWriter(const LosslessJoin& join, const StopToken* stop)
        : m_join(join)
        , m_layout(join.pieces.first().layout.turnedBy(join.pieces.first().turn))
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
    // Before fillBackground: the pieces decoded straight to their place, whose blocks start zero.
    void chooseInPlace();
    // The piece's blocks, read or turned to its place.
    bool copy(JpegBlockReader& piece, qsizetype index, InPlaceArrays& inPlace);
    bool makeHuffmanTables();
    bool finish();

    QString message() const { return QString::fromLocal8Bit(m_trap.message); }
    bool stopped() const { return m_trap.stopped; }

private:
    bool create();
    void setParameters();
    void requestArrays();
    QRect paddedBlocks(const LosslessPiece& piece, int component) const;
    bool fitsInPlace(const LosslessPiece& piece) const;
    void fillRow(int component, JDIMENSION row, JCOEF dc);
    void readInPlace(JpegBlockReader& piece, qsizetype index, InPlaceArrays& inPlace);
    void copyRow(JpegBlockReader& piece, int component, QPoint firstBlock, JDIMENSION row);
    void turnRow(JpegBlockReader& piece, BlockTurn turn, int component, QRect blocks, JDIMENSION row);
    bool countSymbols(int component, SymbolCounts& dc, SymbolCounts& ac);

    const LosslessJoin& m_join;
    // The joined picture's: the first piece's, turned upright.
    const JpegBlockLayout m_layout;
    JpegTrap m_trap;
    jpeg_compress_struct m_writer{};
    std::unique_ptr<DescriptorDestination> m_destination = std::make_unique<DescriptorDestination>();
    jvirt_barray_ptr m_arrays[MAX_COMPONENTS]{};
    // Every row of each component's blocks: the arrays are held whole in memory.
    JBLOCKARRAY m_rows[MAX_COMPONENTS]{};
    // For each piece, whether libjpeg decodes it straight to its place.
    std::vector<bool> m_inPlace;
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
                long(m_layout.coefficientBytes(m_join.size) + kLibjpegOverheadBytes));
    WriteToDescriptor(&m_writer, *m_destination, descriptor);
    if (setjmp(m_trap.jump))
        return false;
    setParameters();
    requestArrays();
    jpeg_write_coefficients(&m_writer, m_arrays);
    for (int i = 0; i < m_writer.num_components; ++i)
        m_rows[i] = (*m_writer.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&m_writer), m_arrays[i], 0,
                                                         RoundUp(m_writer.comp_info[i].height_in_blocks, m_writer.comp_info[i].v_samp_factor),
                                                         TRUE);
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
    // The tables are made for the joined blocks by makeHuffmanTables, in one pass of its own
    // rather than libjpeg's slower counting pass.
    m_writer.optimize_coding = FALSE;
}

void BlockWriter::requestArrays()
{
    for (size_t i = 0; i < m_layout.components.size(); ++i) {
        const JpegBlockLayout::Component& component = m_layout.components[i];
        const QSize blocks = m_layout.blocksOf(component, m_join.size);
        const int h = component.horizontalSampling;
        const int v = component.verticalSampling;
        // Accessed whole: no backing store, which libjpeg here has not, would fit it anyway.
        m_arrays[i] = (*m_writer.mem->request_virt_barray)(
            reinterpret_cast<j_common_ptr>(&m_writer), JPOOL_IMAGE, FALSE, RoundUp(blocks.width(), h),
            RoundUp(blocks.height(), v), RoundUp(blocks.height(), v));
    }
}

// Every block, padding included, starts flat: what no piece covers stays so.
bool BlockWriter::fillBackground()
{
    const std::vector<double> levels = LevelsOf(m_join.background, m_layout.colourSpace);
    std::vector<JCOEF> dcs;
    for (size_t i = 0; i < m_layout.components.size(); ++i)
        dcs.push_back(FlatDc(i < levels.size() ? levels[i] : 128.0, m_layout.components[i].quantTable[0]));
    for (size_t i = 0; i < m_layout.components.size(); ++i) {
        const JDIMENSION rows = RoundUp(m_writer.comp_info[i].height_in_blocks, m_writer.comp_info[i].v_samp_factor);
        for (JDIMENSION row = 0; row < rows; ++row) {
            if (Stopped(m_trap.stop)) {
                m_trap.stopped = true;
                return false;
            }
            fillRow(int(i), row, dcs[i]);
        }
    }
    return true;
}

// The row is flat, but where a piece is decoded in place: there its blocks start zero, as libjpeg
// expects of the arrays it decodes into.
void BlockWriter::fillRow(int component, JDIMENSION row, JCOEF dc)
{
    const jpeg_component_info& info = m_writer.comp_info[component];
    const JDIMENSION across = RoundUp(info.width_in_blocks, info.h_samp_factor);
    JBLOCKROW blocks = m_rows[component][row];
    std::memset(blocks, 0, across * sizeof(JBLOCK));
    std::vector<bool> zero(across, false);
    for (qsizetype i = 0; i < m_join.pieces.size(); ++i) {
        const QRect padded = m_inPlace[size_t(i)] ? paddedBlocks(m_join.pieces.at(i), component) : QRect();
        if (padded.isValid() && int(row) >= padded.top() && int(row) <= padded.bottom())
            std::fill(zero.begin() + padded.left(), zero.begin() + padded.right() + 1, true);
    }
    for (JDIMENSION b = 0; b < across; ++b) {
        if (!zero[b])
            blocks[b][0] = dc;
    }
}

// The blocks libjpeg decodes for the piece's component, its last sampling units filled out, as
// blocks of the joined picture.
QRect BlockWriter::paddedBlocks(const LosslessPiece& piece, int component) const
{
    const JpegBlockLayout::Component& sampling = piece.layout.components[size_t(component)];
    const QSize blocks = piece.layout.blocksOf(sampling, piece.layout.size);
    const QSize grid = m_layout.blockSize();
    return QRect(piece.place.x() / grid.width() * sampling.horizontalSampling,
                 piece.place.y() / grid.height() * sampling.verticalSampling,
                 int(RoundUp(JDIMENSION(blocks.width()), sampling.horizontalSampling)),
                 int(RoundUp(JDIMENSION(blocks.height()), sampling.verticalSampling)));
}

// An upright piece can be decoded in place when the blocks that fill out its sampling units fall
// on none but the joined picture's own filling: on its edge, or on nothing when it ends on the grid.
bool BlockWriter::fitsInPlace(const LosslessPiece& piece) const
{
    if (!piece.turn.none() || int(piece.layout.components.size()) != m_writer.num_components)
        return false;
    for (int i = 0; i < m_writer.num_components; ++i) {
        const jpeg_component_info& info = m_writer.comp_info[i];
        const QRect padded = paddedBlocks(piece, i);
        const QSize blocks = piece.layout.blocksOf(piece.layout.components[size_t(i)], piece.layout.size);
        const auto fits = [](int start, int real, int filled, JDIMENSION joined, int unit) {
            const int joinedBlocks = int(joined);
            if (start + filled > int(RoundUp(joined, unit)))
                return false;
            return real == filled || start + real == joinedBlocks;
        };
        if (!fits(padded.x(), blocks.width(), padded.width(), info.width_in_blocks, info.h_samp_factor)
            || !fits(padded.y(), blocks.height(), padded.height(), info.height_in_blocks, info.v_samp_factor))
            return false;
    }
    return true;
}

void BlockWriter::chooseInPlace()
{
    for (const LosslessPiece& piece : m_join.pieces)
        m_inPlace.push_back(fitsInPlace(piece));
}

// libjpeg's arrays for the piece are rows of the joined picture's, from its first block on.
void BlockWriter::readInPlace(JpegBlockReader& piece, qsizetype index, InPlaceArrays& inPlace)
{
    for (int i = 0; i < m_writer.num_components; ++i) {
        const QRect padded = paddedBlocks(m_join.pieces.at(index), i);
        InPlaceArrays::Array& array = inPlace.arrays.emplace_back();
        array.across = JDIMENSION(padded.width());
        for (int row = padded.top(); row <= padded.bottom(); ++row)
            array.rows.push_back(m_rows[i][row] + padded.left());
    }
    j_common_ptr object = piece.object();
    inPlace.libjpegMethods = *object->mem;
    object->mem->request_virt_barray = RequestInPlace;
    object->mem->access_virt_barray = AccessInPlace;
    object->client_data = &inPlace;
}

bool BlockWriter::copy(JpegBlockReader& piece, qsizetype index, InPlaceArrays& inPlace)
{
    if (m_inPlace[size_t(index)]) {
        readInPlace(piece, index, inPlace);
        return piece.readBlocks() != nullptr;
    }
    const LosslessPiece& placed = m_join.pieces.at(index);
    const QPoint place = placed.place;
    const QSize grid = m_layout.blockSize();
    const QSize uprightSize = placed.layout.turnedBy(placed.turn).size;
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
        const QSize uprightBlocks = m_layout.blocksOf(m_layout.components[size_t(i)], uprightSize);
        for (JDIMENSION row = 0; row < reader.comp_info[i].height_in_blocks; ++row) {
            if (Stopped(m_trap.stop)) {
                m_trap.stopped = true;
                return false;
            }
            if (placed.turn.none())
                copyRow(piece, i, firstBlock, row);
            else
                turnRow(piece, placed.turn, i, {firstBlock, uprightBlocks}, row);
        }
    }
    return true;
}

// One row of the piece's component's blocks to its place; what lies past the joined picture's edge
// is left out.
void BlockWriter::copyRow(JpegBlockReader& piece, int component, QPoint firstBlock, JDIMENSION row)
{
    const jpeg_component_info& from = piece.reader().comp_info[component];
    const jpeg_component_info& to = m_writer.comp_info[component];
    const JDIMENSION targetRow = JDIMENSION(firstBlock.y()) + row;
    if (targetRow >= to.height_in_blocks || JDIMENSION(firstBlock.x()) >= to.width_in_blocks)
        return;
    const JDIMENSION across = std::min<JDIMENSION>(from.width_in_blocks, to.width_in_blocks - JDIMENSION(firstBlock.x()));
    JBLOCKARRAY source = (*piece.object()->mem->access_virt_barray)(piece.object(), piece.blocks()[component], row, 1, FALSE);
    std::memcpy(m_rows[component][targetRow] + firstBlock.x(), source[0], across * sizeof(JBLOCK));
}

// One row of the piece's stored blocks, each turned, to where the turn puts it among the upright
// piece's blocks. A mirrored side ends on the block grid (the planner sees to it), so the piece's
// blocks fill the upright side exactly in that direction.
void BlockWriter::turnRow(JpegBlockReader& piece, BlockTurn turn, int component, QRect blocks, JDIMENSION row)
{
    const jpeg_component_info& from = piece.reader().comp_info[component];
    const jpeg_component_info& to = m_writer.comp_info[component];
    JBLOCKARRAY source = (*piece.object()->mem->access_virt_barray)(piece.object(), piece.blocks()[component], row, 1, FALSE);
    for (JDIMENSION column = 0; column < from.width_in_blocks; ++column) {
        QPoint at = turn.transposed ? QPoint(int(row), int(column)) : QPoint(int(column), int(row));
        if (turn.mirroredAcross)
            at.rx() = blocks.width() - 1 - at.x();
        if (turn.mirroredDown)
            at.ry() = blocks.height() - 1 - at.y();
        at += blocks.topLeft();
        if (at.x() >= 0 && at.y() >= 0 && JDIMENSION(at.x()) < to.width_in_blocks && JDIMENSION(at.y()) < to.height_in_blocks)
            TurnBlock(source[0][column], m_rows[component][at.y()][at.x()], turn);
    }
}

// Each table is made from the symbols of the components that use it. Blocks past a component's
// edge that fill out its last sampling units are coded as libjpeg codes them: the DC of the block
// before and no AC.
bool BlockWriter::makeHuffmanTables()
{
    std::array<SymbolCounts, NUM_HUFF_TBLS> dcCounts{};
    std::array<SymbolCounts, NUM_HUFF_TBLS> acCounts{};
    if (setjmp(m_trap.jump))
        return false;
    for (int i = 0; i < m_writer.num_components; ++i) {
        const jpeg_component_info& info = m_writer.comp_info[i];
        if (!countSymbols(i, dcCounts[size_t(info.dc_tbl_no)], acCounts[size_t(info.ac_tbl_no)]))
            return false;
    }
    for (int i = 0; i < m_writer.num_components; ++i) {
        const jpeg_component_info& info = m_writer.comp_info[i];
        for (auto [tables, counts, number] : {std::tuple(m_writer.dc_huff_tbl_ptrs, &dcCounts, info.dc_tbl_no),
                                              std::tuple(m_writer.ac_huff_tbl_ptrs, &acCounts, info.ac_tbl_no)}) {
            if (!tables[number])
                tables[number] = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&m_writer));
            MakeOptimalTable((*counts)[size_t(number)], *tables[number]);
        }
    }
    return true;
}

// The component's blocks in the order the scan codes them: one sampling unit after another, or
// row by row when the picture has this component alone.
bool BlockWriter::countSymbols(int component, SymbolCounts& dc, SymbolCounts& ac)
{
    const jpeg_component_info& info = m_writer.comp_info[component];
    const bool alone = m_writer.num_components == 1;
    const JDIMENSION unitWidth = alone ? 1 : JDIMENSION(info.h_samp_factor);
    const JDIMENSION unitHeight = alone ? 1 : JDIMENSION(info.v_samp_factor);
    const JDIMENSION unitsAcross = RoundUp(info.width_in_blocks, int(unitWidth)) / unitWidth;
    const JDIMENSION unitsDown = RoundUp(info.height_in_blocks, int(unitHeight)) / unitHeight;
    int previousDc = 0;
    for (JDIMENSION unitRow = 0; unitRow < unitsDown; ++unitRow) {
        if (Stopped(m_trap.stop)) {
            m_trap.stopped = true;
            return false;
        }
        for (JDIMENSION unit = 0; unit < unitsAcross; ++unit) {
            for (JDIMENSION y = unitRow * unitHeight; y < (unitRow + 1) * unitHeight; ++y) {
                for (JDIMENSION x = unit * unitWidth; x < (unit + 1) * unitWidth; ++x) {
                    if (x >= info.width_in_blocks || y >= info.height_in_blocks) {
                        ++dc[0];
                        ++ac[0];
                        continue;
                    }
                    const JCOEF* block = m_rows[component][y][x];
                    if (!CountBlockSymbols(block, previousDc, dc, ac))
                        ERREXIT(&m_writer, JERR_BAD_DCT_COEF);
                    previousDc = block[0];
                }
            }
        }
    }
    return true;
}

bool BlockWriter::finish()
{
    if (setjmp(m_trap.jump))
        return false;
    jpeg_finish_compress(&m_writer);
    return true;
}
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
    if (!writer.start(outputDescriptor))
        return ended(writer, -1);
    writer.chooseInPlace();
    if (!writer.fillBackground())
        return ended(writer, -1);
    for (qsizetype i = 0; i < join.pieces.size(); ++i) {
        const LosslessPiece& piece = join.pieces.at(i);
        InPlaceArrays inPlace;
        JpegBlockReader reader(piece.descriptor, stop, long(piece.layout.coefficientBytes(piece.layout.size) + kLibjpegOverheadBytes));
        if (!reader.readHeader())
            return ended(reader, i);
        const JpegBlockLayout found = reader.layout();
        if (found.size != piece.layout.size || !found.blocksMatch(piece.layout)) {
            written.failure = QStringLiteral("The file changed after it was measured.");
            written.failedPiece = i;
            return written;
        }
        if (!writer.copy(reader, i, inPlace))
            return reader.stopped() || reader.failed() ? ended(reader, i) : ended(writer, -1);
        if (reader.warned())
            written.damagedPieces << i;
        if (progress)
            progress(double(i + 1) / double(join.pieces.size() + 1));
    }
    if (!writer.makeHuffmanTables() || !writer.finish())
        return ended(writer, -1);
    written.status = LosslessWritten::Status::Written;
    return written;
}

} // namespace tessaline
