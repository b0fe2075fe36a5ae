#pragma once

// C++
#include <functional>

// Qt
#include <QColor>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

// Local
#include "jpegblocks.h"

namespace tessaline {

class StopToken;

// One picture of a lossless join: its open file, the size and blocks it was measured with (as
// stored), how its blocks turn upright, and where the upright picture's top-left corner lands, on
// the block grid.
struct LosslessPiece
{
    int descriptor = -1;
    JpegBlockLayout layout;
    QPoint place;
    BlockTurn turn;
};

// A join made by copying quantised blocks: every piece's blocks go to its place unchanged, and
// the blocks no piece covers are flat in the background colour.
struct LosslessJoin
{
    QSize size;
    QColor background;
    QList<LosslessPiece> pieces;
};

struct LosslessWritten
{
    enum class Status { Written, Failed, Stopped };
    Status status = Status::Failed;
    // For Failed: libjpeg's reason, and the piece it concerns (-1 for the joined picture).
    QString failure;
    qsizetype failedPiece = -1;
    // Pieces whose data was damaged (ended early or broke its rules): joined with what was there.
    QList<qsizetype> damagedPieces;
};

// What libjpeg's own structures and buffers take beside the blocks, at most: tables, a few rows of
// pointers and the buffers of the file read and the one written.
inline constexpr qint64 kLibjpegOverheadBytes = 16LL << 20;

// The memory the joined picture's blocks take at most while they are joined: each DC, and each
// block's AC coefficients packed (most are zero, but none need be).
qint64 LosslessJoinedBytes(const JpegBlockLayout& layout, QSize size);

// How many pieces a lossless join reads at once, each on a thread of its own: one a core. A piece
// turned, or refined by later scans, holds all its blocks while it is read; others a few rows.
int LosslessReadersAtOnce(qsizetype pieces);

// Writes the join as a JPEG to the open descriptor, with the first piece's quantisation tables and
// ICC profile (every piece turned upright must share them), Huffman tables made for it, and no
// other marker of the pieces. A turned piece's mirrored sides must end on the block grid. Reads the
// pieces on LosslessReadersAtOnce threads; a piece that no longer has the measured layout fails the
// join. A set stop token ends the work between block rows. progress gets 0 to 1, on the calling
// thread, as the pieces are read in order.
LosslessWritten WriteLosslessJoin(const LosslessJoin& join, int outputDescriptor, const StopToken* stop,
                                  const std::function<void(double)>& progress = {});

} // namespace tessaline
