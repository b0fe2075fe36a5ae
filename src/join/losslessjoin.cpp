#include "losslessjoin.h"

// C++
#include <algorithm>
#include <cmath>
#include <bit>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>

// Qt
#include <QRect>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

// libjpeg
#include <jerror.h>

// Local
#include "common/stoptoken.h"
#include "blockstorage.h"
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

// The joined picture's blocks of one component: every DC in a plane, each piece's AC coefficients
// packed, and the rows libjpeg's writer is handed, unpacked one row of sampling units at a time.
struct JoinedComponent
{
    JDIMENSION across = 0;
    JDIMENSION down = 0;
    std::vector<JCOEF> dcs;
    std::vector<std::optional<PackedRows>> pieces;
    std::optional<BlockRows> writing;
};

// How reading one piece ended; libjpeg's reason for a piece that failed.
struct PieceRead
{
    enum class Outcome { Read, Failed, Stopped, Changed };
    Outcome outcome = Outcome::Failed;
    QString message;
    bool damaged = false;
    // The AC symbols of its blocks, for the tables each component uses.
    std::array<SymbolCounts, NUM_HUFF_TBLS> ac{};
    bool outOfRange = false;
};

// The symbols the joined picture's scan codes, for each table.
struct SymbolTotals
{
    std::array<SymbolCounts, NUM_HUFF_TBLS> dc{};
    std::array<SymbolCounts, NUM_HUFF_TBLS> ac{};
    bool outOfRange = false;
};

// The joined picture as libjpeg writes it from blocks. Pieces are read on several threads at once:
// each packs only its own blocks. Each step that calls libjpeg holds the setjmp its errors jump back
// to, and no object with a destructor.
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
    // The piece's blocks, read and packed to its place; safe on any thread beside other pieces.
    PieceRead read(qsizetype index);
    SymbolTotals countSymbols(const QList<PieceRead>& pieces) const;
    bool makeHuffmanTables(const SymbolTotals& totals);
    bool finish();

    QString message() const { return QString::fromLocal8Bit(m_trap.message); }
    bool stopped() const { return m_trap.stopped; }

private:
    bool create();
    void setParameters();
    void makeComponents();
    void serveComponents();
    JBLOCKARRAY unpackRows(size_t component, JDIMENSION first, JDIMENSION count);
    QRect placedBlocks(const LosslessPiece& piece, int component) const;
    PieceRead::Outcome stream(JpegBlockReader& reader, qsizetype index, PieceRead& read);
    PieceRead::Outcome turn(JpegBlockReader& reader, qsizetype index, PieceRead& read);
    void packRow(qsizetype index, int component, const JBLOCK* row, PieceRead& read);
    bool countDc(int component, SymbolCounts& dc, SymbolCounts& ac) const;

    const LosslessJoin& m_join;
    // The joined picture's: the first piece's, turned upright.
    const JpegBlockLayout m_layout;
    JpegTrap m_trap;
    jpeg_compress_struct m_writer{};
    std::unique_ptr<DescriptorDestination> m_destination = std::make_unique<DescriptorDestination>();
    std::vector<JoinedComponent> m_components;
    ServedArrays m_served;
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
    // The joined blocks are held packed, as the planner's memory check counted; libjpeg's own is bounded.
    WatchObject(reinterpret_cast<j_common_ptr>(&m_writer), m_trap, long(kLibjpegOverheadBytes));
    WriteToDescriptor(&m_writer, *m_destination, descriptor);
    if (setjmp(m_trap.jump))
        return false;
    setParameters();
    makeComponents();
    serveComponents();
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
    // The tables are made for the joined blocks by makeHuffmanTables, from symbols counted as the
    // pieces are read, rather than by libjpeg's slower counting pass.
    m_writer.optimize_coding = FALSE;
}

// Every DC starts flat in the background colour: the blocks no piece covers stay so, and have no
// AC coefficients.
void BlockWriter::makeComponents()
{
    const std::vector<double> levels = LevelsOf(m_join.background, m_layout.colourSpace);
    for (size_t i = 0; i < m_layout.components.size(); ++i) {
        const QSize blocks = m_layout.blocksOf(m_layout.components[i], m_join.size);
        JoinedComponent& component = m_components.emplace_back();
        component.across = JDIMENSION(blocks.width());
        component.down = JDIMENSION(blocks.height());
        const JCOEF flat = FlatDc(i < levels.size() ? levels[i] : 128.0, m_layout.components[i].quantTable[0]);
        component.dcs.assign(size_t(component.across) * component.down, flat);
        component.pieces.resize(size_t(m_join.pieces.size()));
    }
}

// The writer is handed each component's rows of one row of sampling units as it writes them.
void BlockWriter::serveComponents()
{
    for (size_t i = 0; i < m_components.size(); ++i) {
        const jpeg_component_info& info = m_writer.comp_info[i];
        JoinedComponent& component = m_components[i];
        component.writing.emplace(RoundUp(component.across, info.h_samp_factor), JDIMENSION(info.v_samp_factor));
        m_served.arrays.push_back({RoundUp(component.across, info.h_samp_factor), RoundUp(component.down, info.v_samp_factor)});
    }
    m_served.handedOut = m_served.arrays.size();
    for (size_t i = 0; i < m_served.arrays.size(); ++i)
        m_arrays[i] = reinterpret_cast<jvirt_barray_ptr>(&m_served.arrays[i]);
    m_served.access = [this](size_t component, JDIMENSION first, JDIMENSION count) { return unpackRows(component, first, count); };
    m_served.serve(reinterpret_cast<j_common_ptr>(&m_writer));
}

JBLOCKARRAY BlockWriter::unpackRows(size_t index, JDIMENSION first, JDIMENSION count)
{
    JoinedComponent& component = m_components[index];
    BlockRows& rows = *component.writing;
    if (count > rows.count())
        return nullptr;
    rows.clear();
    for (JDIMENSION i = 0; i < count && first + i < component.down; ++i) {
        const JDIMENSION y = first + i;
        JBLOCKROW row = rows.rows()[i];
        for (const std::optional<PackedRows>& piece : component.pieces) {
            const int pieceRow = int(y) - piece->blocks().top();
            if (pieceRow >= 0 && pieceRow < piece->rowsAdded())
                piece->unpack(pieceRow, row + piece->blocks().left());
        }
        const JCOEF* dcs = component.dcs.data() + size_t(y) * component.across;
        for (JDIMENSION x = 0; x < component.across; ++x)
            row[x][0] = dcs[x];
    }
    return rows.rows();
}

// The joined picture's blocks the piece's component covers, up to its edges.
QRect BlockWriter::placedBlocks(const LosslessPiece& piece, int component) const
{
    const QSize grid = m_layout.blockSize();
    const JpegBlockLayout::Component& sampling = m_layout.components[size_t(component)];
    const QPoint first(piece.place.x() / grid.width() * sampling.horizontalSampling,
                       piece.place.y() / grid.height() * sampling.verticalSampling);
    const JoinedComponent& joined = m_components[size_t(component)];
    return QRect(first, m_layout.blocksOf(sampling, piece.layout.turnedBy(piece.turn).size))
        .intersected(QRect(0, 0, int(joined.across), int(joined.down)));
}

// The piece's next row of the component, its first blocks up to the joined picture's edge; rows
// past that edge are left out.
void BlockWriter::packRow(qsizetype index, int component, const JBLOCK* row, PieceRead& read)
{
    JoinedComponent& joined = m_components[size_t(component)];
    PackedRows& packed = *joined.pieces[size_t(index)];
    const QRect& blocks = packed.blocks();
    if (packed.rowsAdded() >= blocks.height())
        return;
    JCOEF* dcs = joined.dcs.data() + size_t(blocks.top() + packed.rowsAdded()) * joined.across + size_t(blocks.left());
    if (!packed.add(row, dcs, read.ac[size_t(m_writer.comp_info[component].ac_tbl_no)]))
        read.outOfRange = true;
}

PieceRead BlockWriter::read(qsizetype index)
{
    const LosslessPiece& piece = m_join.pieces.at(index);
    PieceRead read;
    JpegBlockReader reader(piece.descriptor, m_trap.stop,
                           long(piece.layout.coefficientBytes(piece.layout.size) + kLibjpegOverheadBytes));
    const auto ended = [&](PieceRead::Outcome outcome) {
        read.outcome = reader.stopped() ? PieceRead::Outcome::Stopped : outcome;
        read.message = reader.message();
        read.damaged = reader.warned();
        return read;
    };
    if (!reader.readHeader())
        return ended(PieceRead::Outcome::Failed);
    const JpegBlockLayout found = reader.layout();
    if (found.size != piece.layout.size || !found.blocksMatch(piece.layout)) {
        read.outcome = PieceRead::Outcome::Changed;
        read.message = QStringLiteral("The file changed after it was measured.");
        return read;
    }
    try {
        for (int i = 0; i < m_writer.num_components; ++i)
            m_components[size_t(i)].pieces[size_t(index)].emplace(placedBlocks(piece, i));
    } catch (const std::bad_alloc&) {
        read.message = QStringLiteral("Not enough memory for its blocks.");
        return read;
    }
    // An upright picture in one pass is packed as libjpeg reads each row; one turned, or refined by
    // later scans, is read whole first.
    return ended(piece.turn.none() && !found.progressive ? stream(reader, index, read) : turn(reader, index, read));
}

// libjpeg reads the piece one row of sampling units at a time into rows of our own, each packed
// when it asks for the next, the last when it is done. Rows it never reaches (a scan missing) are
// packed as zero blocks, as libjpeg leaves them.
PieceRead::Outcome BlockWriter::stream(JpegBlockReader& reader, qsizetype index, PieceRead& read)
{
    const JpegBlockLayout& layout = m_join.pieces.at(index).layout;
    ServedArrays served;
    std::vector<BlockRows> rows;
    // For each component, the next row libjpeg reads and how many rows it was handed last.
    std::vector<JDIMENSION> nextRow(layout.components.size(), 0);
    std::vector<JDIMENSION> handed(layout.components.size(), 0);
    for (const JpegBlockLayout::Component& component : layout.components) {
        const QSize blocks = layout.blocksOf(component, layout.size);
        served.arrays.push_back({RoundUp(JDIMENSION(blocks.width()), component.horizontalSampling),
                                 RoundUp(JDIMENSION(blocks.height()), component.verticalSampling)});
        rows.emplace_back(served.arrays.back().across, JDIMENSION(component.verticalSampling));
    }
    const auto packHanded = [&](size_t component) {
        for (JDIMENSION row = 0; row < handed[component]; ++row)
            packRow(index, int(component), rows[component].rows()[row], read);
        rows[component].clear();
    };
    served.access = [&](size_t component, JDIMENSION first, JDIMENSION count) -> JBLOCKARRAY {
        if (first != nextRow[component] || count > rows[component].count())
            return nullptr;
        packHanded(component);
        handed[component] = count;
        nextRow[component] = first + count;
        return rows[component].rows();
    };
    served.serve(reader.object());
    if (!reader.readBlocks())
        return PieceRead::Outcome::Failed;
    for (size_t i = 0; i < rows.size(); ++i) {
        packHanded(i);
        for (JDIMENSION row = nextRow[i]; row < served.arrays[i].rows; ++row)
            packRow(index, int(i), rows[i].rows()[0], read);
    }
    return PieceRead::Outcome::Read;
}

// The piece's blocks read whole by libjpeg, then each row of its upright blocks gathered, every
// block turned, and packed. A mirrored side ends on the block grid (the planner sees to it), so
// the stored blocks fill the upright side exactly in that direction.
PieceRead::Outcome BlockWriter::turn(JpegBlockReader& reader, qsizetype index, PieceRead& read)
{
    if (!reader.readBlocks())
        return PieceRead::Outcome::Failed;
    const LosslessPiece& piece = m_join.pieces.at(index);
    const BlockTurn turn = piece.turn;
    const QSize uprightSize = piece.layout.turnedBy(turn).size;
    int widest = 0;
    for (const JoinedComponent& component : m_components)
        widest = std::max(widest, component.pieces[size_t(index)]->blocks().width());
    BlockRows gathered(JDIMENSION(widest), 1);
    // Reading the stored blocks may fail in the piece's own object.
    if (setjmp(reader.trap().jump))
        return PieceRead::Outcome::Failed;
    const jpeg_decompress_struct& stored = reader.reader();
    for (int i = 0; i < stored.num_components && i < m_writer.num_components; ++i) {
        const QSize upright = m_layout.blocksOf(m_layout.components[size_t(i)], uprightSize);
        const QRect& placed = m_components[size_t(i)].pieces[size_t(index)]->blocks();
        JBLOCKROW row = gathered.rows()[0];
        for (int y = 0; y < placed.height(); ++y) {
            if (Stopped(m_trap.stop))
                return PieceRead::Outcome::Stopped;
            for (int x = 0; x < placed.width(); ++x) {
                const int across = turn.mirroredAcross ? upright.width() - 1 - x : x;
                const int down = turn.mirroredDown ? upright.height() - 1 - y : y;
                const JDIMENSION column = JDIMENSION(turn.transposed ? down : across);
                const JDIMENSION storedRow = JDIMENSION(turn.transposed ? across : down);
                if (column >= stored.comp_info[i].width_in_blocks || storedRow >= stored.comp_info[i].height_in_blocks)
                    continue;
                JBLOCKARRAY source = (*reader.object()->mem->access_virt_barray)(reader.object(), reader.blocks()[i], storedRow, 1, FALSE);
                TurnBlock(source[0][column], row[x], turn);
            }
            packRow(index, i, row, read);
        }
    }
    return PieceRead::Outcome::Read;
}

// The symbols of the joined picture's scan, for each table: the AC symbols the pieces counted, an
// end of block for each background block, and the DC symbols in the scan's order.
SymbolTotals BlockWriter::countSymbols(const QList<PieceRead>& pieces) const
{
    SymbolTotals totals;
    for (const PieceRead& piece : pieces) {
        totals.outOfRange = totals.outOfRange || piece.outOfRange;
        for (size_t table = 0; table < NUM_HUFF_TBLS; ++table)
            std::transform(totals.ac[table].begin(), totals.ac[table].end(), piece.ac[table].begin(), totals.ac[table].begin(), std::plus<>());
    }
    for (int i = 0; i < m_writer.num_components; ++i) {
        const jpeg_component_info& info = m_writer.comp_info[i];
        const JoinedComponent& component = m_components[size_t(i)];
        qint64 background = qint64(component.across) * component.down;
        for (const std::optional<PackedRows>& piece : component.pieces)
            background -= qint64(piece->blocks().width()) * piece->blocks().height();
        totals.ac[size_t(info.ac_tbl_no)][0] += long(background);
        if (!countDc(i, totals.dc[size_t(info.dc_tbl_no)], totals.ac[size_t(info.ac_tbl_no)]))
            totals.outOfRange = true;
    }
    return totals;
}

// Each table is made from the symbols of the components that use it.
bool BlockWriter::makeHuffmanTables(const SymbolTotals& totals)
{
    if (Stopped(m_trap.stop)) {
        m_trap.stopped = true;
        return false;
    }
    if (setjmp(m_trap.jump))
        return false;
    // A coefficient larger than 8-bit samples give ends the join as libjpeg's own counting would.
    if (totals.outOfRange)
        ERREXIT(&m_writer, JERR_BAD_DCT_COEF);
    for (int i = 0; i < m_writer.num_components; ++i) {
        const jpeg_component_info& info = m_writer.comp_info[i];
        for (auto [tables, counts, number] : {std::tuple(m_writer.dc_huff_tbl_ptrs, &totals.dc, info.dc_tbl_no),
                                              std::tuple(m_writer.ac_huff_tbl_ptrs, &totals.ac, info.ac_tbl_no)}) {
            if (!tables[number])
                tables[number] = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&m_writer));
            MakeOptimalTable((*counts)[size_t(number)], *tables[number]);
        }
    }
    return true;
}

// The component's DCs in the order the scan codes them: one sampling unit after another, or row
// by row when the picture has this component alone. Blocks past a component's edge that fill out
// its last sampling units are coded as libjpeg codes them: the DC of the block before and no AC.
bool BlockWriter::countDc(int index, SymbolCounts& dc, SymbolCounts& ac) const
{
    const jpeg_component_info& info = m_writer.comp_info[index];
    const JoinedComponent& component = m_components[size_t(index)];
    const bool alone = m_writer.num_components == 1;
    const JDIMENSION unitWidth = alone ? 1 : JDIMENSION(info.h_samp_factor);
    const JDIMENSION unitHeight = alone ? 1 : JDIMENSION(info.v_samp_factor);
    const JDIMENSION unitsAcross = RoundUp(component.across, int(unitWidth)) / unitWidth;
    const JDIMENSION unitsDown = RoundUp(component.down, int(unitHeight)) / unitHeight;
    int previousDc = 0;
    bool coded = true;
    for (JDIMENSION unitRow = 0; unitRow < unitsDown; ++unitRow) {
        for (JDIMENSION unit = 0; unit < unitsAcross; ++unit) {
            for (JDIMENSION y = unitRow * unitHeight; y < (unitRow + 1) * unitHeight; ++y) {
                for (JDIMENSION x = unit * unitWidth; x < (unit + 1) * unitWidth; ++x) {
                    if (x >= component.across || y >= component.down) {
                        ++dc[0];
                        ++ac[0];
                        continue;
                    }
                    const int value = component.dcs[size_t(y) * component.across + x];
                    coded = CountDcSymbol(value - previousDc, dc) && coded;
                    previousDc = value;
                }
            }
        }
    }
    return coded;
}

bool BlockWriter::finish()
{
    if (setjmp(m_trap.jump))
        return false;
    jpeg_finish_compress(&m_writer);
    return true;
}
}

qint64 LosslessJoinedBytes(const JpegBlockLayout& layout, QSize size)
{
    return layout.coefficientBytes(size) / qint64(sizeof(JBLOCK)) * qint64(kMostPackedBlockBytes + sizeof(JCOEF));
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
    QThreadPool threads;
    threads.setMaxThreadCount(LosslessReadersAtOnce(join.pieces.size()));
    QList<qsizetype> indexes(join.pieces.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    QFuture<PieceRead> reads = QtConcurrent::mapped(&threads, indexes, [&writer](qsizetype i) { return writer.read(i); });
    // Taken in order on this thread, the join's own, which reports the progress.
    for (qsizetype i = 0; i < join.pieces.size(); ++i) {
        const PieceRead read = reads.resultAt(i);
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
    if (!writer.makeHuffmanTables(writer.countSymbols(reads.results())) || !writer.finish())
        return writerEnded(writer);
    written.status = LosslessWritten::Status::Written;
    return written;
}

} // namespace tessaline
