#include "losslessjoin.h"

// C++
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

// POSIX
#include <sys/mman.h>
#include <unistd.h>

// Qt
#include <QRect>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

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

// Blocks held in rows, as libjpeg's virtual block arrays hand them out: the joined picture's
// arrays for its writer, and for a piece decoded straight to its place, rows of those from the
// piece's first block on. Its methods take the place of a libjpeg object's memory manager's for
// these arrays; a reader asks for one a component, in order.
struct BlockArrays
{
    struct Array
    {
        JDIMENSION across = 0;
        std::vector<JBLOCKROW> rows;
    };
    jpeg_memory_mgr libjpegMethods{};
    size_t handedOut = 0;
    std::vector<Array> arrays;

    void serve(j_common_ptr object);
};

BlockArrays& BlockArraysOf(j_common_ptr object)
{
    return *static_cast<BlockArrays*>(object->client_data);
}

jvirt_barray_ptr RequestServed(j_common_ptr object, int, boolean, JDIMENSION across, JDIMENSION rows, JDIMENSION)
{
    BlockArrays& served = BlockArraysOf(object);
    if (served.handedOut >= served.arrays.size())
        ERREXIT(object, JERR_BAD_VIRTUAL_ACCESS);
    BlockArrays::Array& array = served.arrays[served.handedOut++];
    if (across != array.across || rows != array.rows.size())
        ERREXIT(object, JERR_BAD_VIRTUAL_ACCESS);
    return reinterpret_cast<jvirt_barray_ptr>(&array);
}

JBLOCKARRAY AccessServed(j_common_ptr object, jvirt_barray_ptr handle, JDIMENSION first, JDIMENSION count, boolean writable)
{
    BlockArrays& served = BlockArraysOf(object);
    for (BlockArrays::Array& array : served.arrays) {
        if (handle != reinterpret_cast<jvirt_barray_ptr>(&array))
            continue;
        if (first > array.rows.size() || count > array.rows.size() - first)
            ERREXIT(object, JERR_BAD_VIRTUAL_ACCESS);
        return array.rows.data() + first;
    }
    return (*served.libjpegMethods.access_virt_barray)(object, handle, first, count, writable);
}

void BlockArrays::serve(j_common_ptr object)
{
    libjpegMethods = *object->mem;
    object->mem->request_virt_barray = RequestServed;
    object->mem->access_virt_barray = AccessServed;
    object->client_data = this;
}

// Memory that starts zero, mapped for the joined picture's blocks: its pages are the kernel's zero
// pages until written, so the blocks that pieces are decoded into are never cleared first, and
// each page is first touched by the thread that decodes into it.
class ZeroedMemory
{
public:
    explicit ZeroedMemory(size_t bytes)
        : m_bytes(bytes)
    {
        void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_data = mapped == MAP_FAILED ? nullptr : mapped;
    }
    ~ZeroedMemory()
    {
        if (m_data)
            ::munmap(m_data, m_bytes);
    }
    ZeroedMemory(const ZeroedMemory&) = delete;
    ZeroedMemory& operator=(const ZeroedMemory&) = delete;

    JBLOCKROW blocks() const { return static_cast<JBLOCKROW>(m_data); }

    // Makes the pages that hold the blocks writable ahead of their first write, in one call
    // rather than a fault for each page. A kernel without it leaves them to fault as before.
    static void prepare(const JBLOCK* first, JDIMENSION count)
    {
        static const auto pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<uintptr_t>(first) / pageSize * pageSize;
        const auto end = reinterpret_cast<uintptr_t>(first + count);
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }

private:
    size_t m_bytes = 0;
    void* m_data = nullptr;
};

// How reading one piece ended; libjpeg's reason for a piece that failed.
struct PieceRead
{
    enum class Outcome { Read, Failed, Stopped, Changed };
    Outcome outcome = Outcome::Failed;
    QString message;
    bool damaged = false;
};

// The symbols of some rows of sampling units, for the tables each component uses.
struct BandSymbols
{
    std::array<SymbolCounts, NUM_HUFF_TBLS> dc{};
    std::array<SymbolCounts, NUM_HUFF_TBLS> ac{};
    bool outOfRange = false;
    bool stopped = false;
};

// The joined picture as libjpeg writes it from blocks, which it holds whole in memory of its own.
// Pieces are read into it on several threads at once: each writes only its own blocks. Each step
// that calls libjpeg holds the setjmp its errors jump back to, and no object with a destructor.
class BlockWriter
{
public:
    BlockWriter(const LosslessJoin& join, const StopToken* stop)
        : m_join(join)
        , m_layout(join.pieces.first().layout.turnedBy(join.pieces.first().turn))
        , m_memory(size_t(m_layout.coefficientBytes(join.size)))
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
    // Before fillBackground: the pieces decoded straight to their place, whose blocks start zero.
    void chooseInPlace();
    bool fillBackground();
    // The piece's blocks, read or turned to its place; safe on any thread beside other pieces.
    PieceRead read(qsizetype index) const;
    bool makeHuffmanTables(QThreadPool& threads);
    bool finish();

    QString message() const { return QString::fromLocal8Bit(m_trap.message); }
    bool stopped() const { return m_trap.stopped; }

private:
    bool create();
    void setParameters();
    void serveCanvas();
    QRect paddedBlocks(const LosslessPiece& piece, int component) const;
    QRect coveredBlocks(qsizetype index, int component) const;
    bool fitsInPlace(const LosslessPiece& piece) const;
    void fillRow(int component, JDIMENSION row, JCOEF dc);
    void prepareBlocks(qsizetype index) const;
    void readInPlace(JpegBlockReader& piece, qsizetype index, BlockArrays& inPlace) const;
    PieceRead::Outcome copy(JpegBlockReader& piece, qsizetype index) const;
    void copyRow(JpegBlockReader& piece, int component, QPoint firstBlock, JDIMENSION row) const;
    void turnRow(JpegBlockReader& piece, BlockTurn turn, int component, QRect blocks, JDIMENSION row) const;
    JDIMENSION unitRows() const;
    BandSymbols countBand(JDIMENSION firstUnitRow, JDIMENSION endUnitRow) const;
    bool countComponent(int component, JDIMENSION firstUnitRow, JDIMENSION endUnitRow, SymbolCounts& dc,
                        SymbolCounts& ac) const;

    const LosslessJoin& m_join;
    // The joined picture's: the first piece's, turned upright.
    const JpegBlockLayout m_layout;
    JpegTrap m_trap;
    jpeg_compress_struct m_writer{};
    std::unique_ptr<DescriptorDestination> m_destination = std::make_unique<DescriptorDestination>();
    ZeroedMemory m_memory;
    // Each component's blocks, every row, in m_memory; libjpeg's writer takes them through it.
    BlockArrays m_canvas;
    jvirt_barray_ptr m_arrays[MAX_COMPONENTS]{};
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
    // The blocks are in m_memory, which the planner's memory check counted; libjpeg's own is bounded.
    WatchObject(reinterpret_cast<j_common_ptr>(&m_writer), m_trap, long(kLibjpegOverheadBytes));
    WriteToDescriptor(&m_writer, *m_destination, descriptor);
    if (setjmp(m_trap.jump))
        return false;
    if (!m_memory.blocks())
        ERREXIT1(&m_writer, JERR_OUT_OF_MEMORY, 0);
    setParameters();
    serveCanvas();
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
    // The tables are made for the joined blocks by makeHuffmanTables, in one pass of its own
    // rather than libjpeg's slower counting pass.
    m_writer.optimize_coding = FALSE;
}

// Each component's arrays, filled out to whole sampling units, one after another in m_memory (the
// sizes coefficientBytes counts), served to the writer as its virtual arrays.
void BlockWriter::serveCanvas()
{
    JBLOCKROW next = m_memory.blocks();
    for (size_t i = 0; i < m_layout.components.size(); ++i) {
        const JpegBlockLayout::Component& component = m_layout.components[i];
        const QSize blocks = m_layout.blocksOf(component, m_join.size);
        BlockArrays::Array& array = m_canvas.arrays.emplace_back();
        array.across = RoundUp(JDIMENSION(blocks.width()), component.horizontalSampling);
        array.rows.resize(RoundUp(JDIMENSION(blocks.height()), component.verticalSampling));
        for (JBLOCKROW& row : array.rows) {
            row = next;
            next += array.across;
        }
    }
    m_canvas.handedOut = m_canvas.arrays.size();
    for (size_t i = 0; i < m_canvas.arrays.size(); ++i) {
        m_arrays[i] = reinterpret_cast<jvirt_barray_ptr>(&m_canvas.arrays[i]);
        m_rows[i] = m_canvas.arrays[i].rows.data();
    }
    m_canvas.serve(reinterpret_cast<j_common_ptr>(&m_writer));
}

// The blocks no piece covers are flat; the memory starts zero, so only their DC is written.
bool BlockWriter::fillBackground()
{
    const std::vector<double> levels = LevelsOf(m_join.background, m_layout.colourSpace);
    for (int i = 0; i < m_writer.num_components; ++i) {
        const JCOEF dc = FlatDc(size_t(i) < levels.size() ? levels[size_t(i)] : 128.0, m_layout.components[size_t(i)].quantTable[0]);
        if (dc == 0)
            continue;
        for (JDIMENSION row = 0; row < m_canvas.arrays[size_t(i)].rows.size(); ++row) {
            if (Stopped(m_trap.stop)) {
                m_trap.stopped = true;
                return false;
            }
            fillRow(i, row, dc);
        }
    }
    return true;
}

// The DC of every block in the row between the pieces that cross it.
void BlockWriter::fillRow(int component, JDIMENSION row, JCOEF dc)
{
    std::vector<std::pair<int, int>> covered;
    for (qsizetype i = 0; i < m_join.pieces.size(); ++i) {
        const QRect blocks = coveredBlocks(i, component);
        if (int(row) >= blocks.top() && int(row) <= blocks.bottom())
            covered.emplace_back(blocks.left(), blocks.right() + 1);
    }
    std::sort(covered.begin(), covered.end());
    const int across = int(m_canvas.arrays[size_t(component)].across);
    JBLOCKROW blocks = m_rows[component][row];
    int next = 0;
    for (const auto& [left, right] : covered) {
        for (; next < std::min(left, across); ++next)
            blocks[next][0] = dc;
        next = std::max(next, right);
    }
    for (; next < across; ++next)
        blocks[next][0] = dc;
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

// The joined picture's blocks the piece writes: its filled-out sampling units when decoded in
// place, its upright blocks otherwise.
QRect BlockWriter::coveredBlocks(qsizetype index, int component) const
{
    const LosslessPiece& piece = m_join.pieces.at(index);
    if (m_inPlace[size_t(index)])
        return paddedBlocks(piece, component);
    const QSize grid = m_layout.blockSize();
    const jpeg_component_info& info = m_writer.comp_info[component];
    const QPoint firstBlock(piece.place.x() / grid.width() * info.h_samp_factor, piece.place.y() / grid.height() * info.v_samp_factor);
    return QRect(firstBlock, m_layout.blocksOf(m_layout.components[size_t(component)], piece.layout.turnedBy(piece.turn).size));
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
void BlockWriter::readInPlace(JpegBlockReader& piece, qsizetype index, BlockArrays& inPlace) const
{
    for (int i = 0; i < m_writer.num_components; ++i) {
        const QRect padded = paddedBlocks(m_join.pieces.at(index), i);
        BlockArrays::Array& array = inPlace.arrays.emplace_back();
        array.across = JDIMENSION(padded.width());
        for (int row = padded.top(); row <= padded.bottom(); ++row)
            array.rows.push_back(m_rows[i][row] + padded.left());
    }
    inPlace.serve(piece.object());
}

// The joined picture's blocks the piece writes are made ready by the thread that writes them.
void BlockWriter::prepareBlocks(qsizetype index) const
{
    for (int i = 0; i < m_writer.num_components; ++i) {
        const BlockArrays::Array& array = m_canvas.arrays[size_t(i)];
        const QRect blocks = coveredBlocks(index, i).intersected(QRect(0, 0, int(array.across), int(array.rows.size())));
        for (int row = blocks.top(); row <= blocks.bottom(); ++row)
            ZeroedMemory::prepare(m_rows[i][row] + blocks.left(), JDIMENSION(blocks.width()));
    }
}

PieceRead BlockWriter::read(qsizetype index) const
{
    const LosslessPiece& piece = m_join.pieces.at(index);
    JpegBlockReader reader(piece.descriptor, m_trap.stop,
                           long(piece.layout.coefficientBytes(piece.layout.size) + kLibjpegOverheadBytes));
    const auto ended = [&](PieceRead::Outcome outcome) {
        return PieceRead{reader.stopped() ? PieceRead::Outcome::Stopped : outcome, reader.message(), reader.warned()};
    };
    if (!reader.readHeader())
        return ended(PieceRead::Outcome::Failed);
    const JpegBlockLayout found = reader.layout();
    if (found.size != piece.layout.size || !found.blocksMatch(piece.layout))
        return {PieceRead::Outcome::Changed, QStringLiteral("The file changed after it was measured."), false};
    prepareBlocks(index);
    BlockArrays inPlace;
    if (m_inPlace[size_t(index)]) {
        readInPlace(reader, index, inPlace);
        return ended(reader.readBlocks() ? PieceRead::Outcome::Read : PieceRead::Outcome::Failed);
    }
    return ended(copy(reader, index));
}

PieceRead::Outcome BlockWriter::copy(JpegBlockReader& piece, qsizetype index) const
{
    const LosslessPiece& placed = m_join.pieces.at(index);
    const QPoint place = placed.place;
    const QSize grid = m_layout.blockSize();
    const QSize uprightSize = placed.layout.turnedBy(placed.turn).size;
    if (!piece.readBlocks())
        return PieceRead::Outcome::Failed;
    // Reading the piece's blocks may fail in its own object.
    if (setjmp(piece.trap().jump))
        return PieceRead::Outcome::Failed;
    const jpeg_decompress_struct& reader = piece.reader();
    for (int i = 0; i < reader.num_components && i < m_writer.num_components; ++i) {
        const jpeg_component_info& info = m_writer.comp_info[i];
        const QPoint firstBlock(place.x() / grid.width() * info.h_samp_factor, place.y() / grid.height() * info.v_samp_factor);
        const QSize uprightBlocks = m_layout.blocksOf(m_layout.components[size_t(i)], uprightSize);
        for (JDIMENSION row = 0; row < reader.comp_info[i].height_in_blocks; ++row) {
            if (Stopped(m_trap.stop))
                return PieceRead::Outcome::Stopped;
            if (placed.turn.none())
                copyRow(piece, i, firstBlock, row);
            else
                turnRow(piece, placed.turn, i, {firstBlock, uprightBlocks}, row);
        }
    }
    return PieceRead::Outcome::Read;
}

// One row of the piece's component's blocks to its place; what lies past the joined picture's edge
// is left out.
void BlockWriter::copyRow(JpegBlockReader& piece, int component, QPoint firstBlock, JDIMENSION row) const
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
void BlockWriter::turnRow(JpegBlockReader& piece, BlockTurn turn, int component, QRect blocks, JDIMENSION row) const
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

// The rows of sampling units the scan codes: of all components at once, or of blocks when the
// picture has one component alone.
JDIMENSION BlockWriter::unitRows() const
{
    const jpeg_component_info& info = m_writer.comp_info[0];
    const int unitHeight = m_writer.num_components == 1 ? 1 : info.v_samp_factor;
    return RoundUp(info.height_in_blocks, unitHeight) / JDIMENSION(unitHeight);
}

// Each table is made from the symbols of the components that use it, counted in bands of rows
// on the threads at once.
bool BlockWriter::makeHuffmanTables(QThreadPool& threads)
{
    const JDIMENSION rows = unitRows();
    // A few bands a thread, so that one slowed down holds up little.
    const JDIMENSION bandCount = std::clamp<JDIMENSION>(JDIMENSION(threads.maxThreadCount()) * 4, 1, rows);
    QList<std::pair<JDIMENSION, JDIMENSION>> bands;
    for (JDIMENSION band = 0; band < bandCount; ++band)
        bands.append({rows * band / bandCount, rows * (band + 1) / bandCount});
    const QList<BandSymbols> counted = QtConcurrent::blockingMapped<QList<BandSymbols>>(
        &threads, bands, [this](const std::pair<JDIMENSION, JDIMENSION>& band) { return countBand(band.first, band.second); });
    BandSymbols total;
    for (const BandSymbols& band : counted) {
        total.outOfRange = total.outOfRange || band.outOfRange;
        total.stopped = total.stopped || band.stopped;
        for (size_t table = 0; table < NUM_HUFF_TBLS; ++table) {
            std::transform(total.dc[table].begin(), total.dc[table].end(), band.dc[table].begin(), total.dc[table].begin(), std::plus<>());
            std::transform(total.ac[table].begin(), total.ac[table].end(), band.ac[table].begin(), total.ac[table].begin(), std::plus<>());
        }
    }
    if (total.stopped || Stopped(m_trap.stop)) {
        m_trap.stopped = true;
        return false;
    }
    if (setjmp(m_trap.jump))
        return false;
    // A coefficient larger than 8-bit samples give ends the join as libjpeg's own counting would.
    if (total.outOfRange)
        ERREXIT(&m_writer, JERR_BAD_DCT_COEF);
    for (int i = 0; i < m_writer.num_components; ++i) {
        const jpeg_component_info& info = m_writer.comp_info[i];
        for (auto [tables, counts, number] : {std::tuple(m_writer.dc_huff_tbl_ptrs, &total.dc, info.dc_tbl_no),
                                              std::tuple(m_writer.ac_huff_tbl_ptrs, &total.ac, info.ac_tbl_no)}) {
            if (!tables[number])
                tables[number] = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&m_writer));
            MakeOptimalTable((*counts)[size_t(number)], *tables[number]);
        }
    }
    return true;
}

BandSymbols BlockWriter::countBand(JDIMENSION firstUnitRow, JDIMENSION endUnitRow) const
{
    BandSymbols band;
    for (int i = 0; i < m_writer.num_components && !band.outOfRange && !band.stopped; ++i) {
        const jpeg_component_info& info = m_writer.comp_info[i];
        if (!countComponent(i, firstUnitRow, endUnitRow, band.dc[size_t(info.dc_tbl_no)], band.ac[size_t(info.ac_tbl_no)]))
            band.outOfRange = true;
        band.stopped = Stopped(m_trap.stop);
    }
    return band;
}

// The component's blocks in the order the scan codes them: one sampling unit after another, or
// row by row when the picture has this component alone. Blocks past a component's edge that fill
// out its last sampling units are coded as libjpeg codes them: the DC of the block before and no AC.
// A band after the first starts from the DC of the last block the row above ends with.
bool BlockWriter::countComponent(int component, JDIMENSION firstUnitRow, JDIMENSION endUnitRow, SymbolCounts& dc,
                                 SymbolCounts& ac) const
{
    const jpeg_component_info& info = m_writer.comp_info[component];
    const bool alone = m_writer.num_components == 1;
    const JDIMENSION unitWidth = alone ? 1 : JDIMENSION(info.h_samp_factor);
    const JDIMENSION unitHeight = alone ? 1 : JDIMENSION(info.v_samp_factor);
    const JDIMENSION unitsAcross = RoundUp(info.width_in_blocks, int(unitWidth)) / unitWidth;
    int previousDc = firstUnitRow == 0 ? 0 : m_rows[component][firstUnitRow * unitHeight - 1][info.width_in_blocks - 1][0];
    for (JDIMENSION unitRow = firstUnitRow; unitRow < endUnitRow; ++unitRow) {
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
                        return false;
                    previousDc = block[0];
                }
            }
        }
        if (Stopped(m_trap.stop))
            return true;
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

int LosslessReadersAtOnce(qsizetype pieces)
{
    return int(std::clamp<qsizetype>(QThread::idealThreadCount(), 1, std::max<qsizetype>(pieces, 1)));
}

LosslessWritten WriteLosslessJoin(const LosslessJoin& join, int outputDescriptor, const StopToken* stop,
                                  const std::function<void(double)>& progress)
{
    LosslessWritten written;
    const auto ended = [&](LosslessWritten::Status status, const QString& failure, qsizetype piece) {
        written.status = Stopped(stop) ? LosslessWritten::Status::Stopped : status;
        written.failure = failure;
        written.failedPiece = piece;
        return written;
    };
    const auto writerEnded = [&](const BlockWriter& writer) {
        return ended(writer.stopped() ? LosslessWritten::Status::Stopped : LosslessWritten::Status::Failed, writer.message(), -1);
    };
    if (join.pieces.isEmpty())
        return written;
    BlockWriter writer(join, stop);
    if (!writer.start(outputDescriptor))
        return writerEnded(writer);
    writer.chooseInPlace();
    if (!writer.fillBackground())
        return writerEnded(writer);
    QThreadPool threads;
    threads.setMaxThreadCount(LosslessReadersAtOnce(join.pieces.size()));
    QList<qsizetype> indexes(join.pieces.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    QFuture<PieceRead> reads = QtConcurrent::mapped(&threads, indexes, [&writer](qsizetype i) { return writer.read(i); });
    // Taken in order on this thread, the join's own, which reports the progress.
    for (qsizetype i = 0; i < join.pieces.size(); ++i) {
        const PieceRead& read = reads.resultAt(i);
        if (read.outcome != PieceRead::Outcome::Read) {
            // The pieces not yet started are left; those being read end before their blocks go.
            reads.cancel();
            reads.waitForFinished();
            const auto status = read.outcome == PieceRead::Outcome::Stopped ? LosslessWritten::Status::Stopped : LosslessWritten::Status::Failed;
            return ended(status, read.message, i);
        }
        if (read.damaged)
            written.damagedPieces << i;
        if (progress)
            progress(double(i + 1) / double(join.pieces.size() + 1));
    }
    if (!writer.makeHuffmanTables(threads) || !writer.finish())
        return writerEnded(writer);
    written.status = LosslessWritten::Status::Written;
    return written;
}

} // namespace tessaline
