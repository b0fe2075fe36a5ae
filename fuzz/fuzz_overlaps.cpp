// Two listed files measured, then searched for their overlap as a join that removes overlaps
// searches them: the input's first byte picks the orientation and where the bytes split into the
// two files.

// Local
#include "fuzzbytes.h"
#include "join/joinplan.h"
#include "join/overlapfinder.h"

using namespace tessaline;

namespace {
QString PathOf(int descriptor)
{
    return QStringLiteral("/proc/self/fd/%1").arg(descriptor);
}

// Each crop lies inside its picture and keeps some of it; a seam leaves the second picture a row.
void Check(const QList<MeasuredInput>& inputs, const OverlapTrims& trims)
{
    FuzzCheck(trims.seams.size() == 1 && trims.crops.size() == 2);
    for (qsizetype i = 0; i < 2; ++i) {
        const std::optional<QRect>& crop = trims.crops.at(i);
        if (crop)
            FuzzCheck(!crop->isEmpty() && QRect(QPoint(0, 0), inputs.at(i).uprightSize()).contains(*crop));
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const Orientation orientation = data[0] & 1 ? Orientation::Horizontal : Orientation::Vertical;
    const size_t split = std::min(size - 1, size_t(data[0] >> 1) * (size - 1) / 127);
    const int first = FuzzFile(data + 1, split);
    const int second = FuzzFile(data + 1 + split, size - 1 - split);
    if (first >= 0 && second >= 0) {
        const QList<MeasuredInput> inputs{MeasureInput(PathOf(first)), MeasureInput(PathOf(second))};
        Check(inputs, FindOverlaps(inputs, orientation, nullptr));
    }
    for (const int descriptor : {first, second}) {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    return 0;
}
