// Two JPEGs joined side by side by the lossless engine, as the planner would let them: the input
// is two bytes (big-endian) whose top three bits turn the second file's blocks (transposed,
// mirrored across, mirrored down) and whose other 13 the first file's length, then the first file,
// then the second.

// POSIX
#include <sys/mman.h>
#include <unistd.h>

// Local
#include "fuzzbytes.h"
#include "join/losslessjoin.h"

using namespace tessaline;

namespace {
// What the machine's capacity check lets through in the job: small enough for a quick run.
constexpr qint64 kMostPixels = 1 << 22;

// The planner's rules for the layouts, the second turned upright; the places follow from the sizes.
bool Joinable(const JpegBlockLayout& first, const JpegBlockLayout& second, BlockTurn turn)
{
    const JpegBlockLayout upright = second.turnedBy(turn);
    const QSize grid = upright.blockSize();
    const bool turnable = (!turn.transposed || grid.width() == grid.height())
        && (!turn.mirroredAcross || upright.size.width() % grid.width() == 0)
        && (!turn.mirroredDown || upright.size.height() % grid.height() == 0);
    return (first.colourSpace == JCS_YCbCr || first.colourSpace == JCS_GRAYSCALE) && !first.arithmetic
        && !second.arithmetic && turnable && first.blocksMatch(upright) && first.iccProfile == second.iccProfile
        && !first.size.isEmpty() && !second.size.isEmpty();
}

void Join(int firstFile, int secondFile, BlockTurn turn)
{
    const std::optional<JpegBlockLayout> first = ReadJpegBlockLayout(firstFile);
    const std::optional<JpegBlockLayout> second = ReadJpegBlockLayout(secondFile);
    if (!first || !second || !Joinable(*first, *second, turn))
        return;
    const int grid = first->blockSize().width();
    const int secondLeft = (first->size.width() + grid - 1) / grid * grid;
    const QSize secondSize = second->turnedBy(turn).size;
    LosslessJoin join;
    join.size = QSize(secondLeft + secondSize.width(), std::max(first->size.height(), secondSize.height()));
    if (qint64(join.size.width()) * join.size.height() > kMostPixels)
        return;
    join.background = QColor(30, 200, 90);
    join.pieces = {{firstFile, *first, QPoint(0, 0), {}}, {secondFile, *second, QPoint(secondLeft, 0), turn}};
    const int output = ::memfd_create("joined", MFD_CLOEXEC);
    const LosslessWritten written = WriteLosslessJoin(join, output, nullptr);
    if (written.status == LosslessWritten::Status::Written) {
        const std::optional<JpegBlockLayout> joined = ReadJpegBlockLayout(output);
        FuzzCheck(joined && joined->size == join.size && joined->blocksMatch(*first));
    }
    ::close(output);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t firstLength = std::min<size_t>((size_t(data[0] & 0x1F) << 8) | data[1], size - 2);
    const BlockTurn turn{(data[0] & 0x80) != 0, (data[0] & 0x40) != 0, (data[0] & 0x20) != 0};
    const int firstFile = FuzzFile(data + 2, firstLength);
    const int secondFile = FuzzFile(data + 2 + firstLength, size - 2 - firstLength);
    if (firstFile >= 0 && secondFile >= 0)
        Join(firstFile, secondFile, turn);
    for (const int descriptor : {firstFile, secondFile}) {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    return 0;
}
