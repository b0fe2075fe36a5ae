#include "reducedread.h"

// C++
#include <algorithm>

namespace tessaline {

namespace {
// libjpeg decodes at eighths: a request for 1/divisor gets the smallest scale eighths/8 that is at
// least 1/divisor, each side rounded up. Smallest scale first; 1 (the whole picture) is left out.
struct DctScale
{
    int eighths;
    int divisor;
};
constexpr DctScale kScales[] = {{1, 8}, {2, 4}, {3, 3}, {4, 2}};

// The tool asks libjpeg for 1/n with n the whole part of the smaller of stored side / hint side.
int DivisorForHint(QSize stored, QSize hint)
{
    return int(std::min(double(stored.width()) / hint.width(), double(stored.height()) / hint.height()));
}
}

int ScaledSide(int side, int eighths)
{
    return (side * eighths + 7) / 8;
}

int ReducedSide(int side, int percent)
{
    return ReducedSide(side, Reduction{percent, 100});
}

int ReducedSide(int side, Reduction reduction)
{
    return int((2 * qint64(side) * reduction.numerator + reduction.denominator) / (2 * reduction.denominator));
}

ReducedRead PlanReducedRead(QSize storedSize, bool turned, int percent)
{
    const QSize upright = turned ? storedSize.transposed() : storedSize;
    return PlanReducedReadTo(storedSize, turned,
                             QSize(ReducedSide(upright.width(), percent), ReducedSide(upright.height(), percent)));
}

ReducedRead PlanReducedReadTo(QSize storedSize, bool turned, QSize reduced)
{
    if (reduced.width() < 1 || reduced.height() < 1)
        return {};
    const QSize storedReduced = turned ? reduced.transposed() : reduced;
    for (const DctScale scale : kScales) {
        if (ScaledSide(storedSize.width(), scale.eighths) < storedReduced.width()
            || ScaledSide(storedSize.height(), scale.eighths) < storedReduced.height())
            continue;
        // The largest hint that still gives this divisor; small pictures may have none.
        const QSize hint(storedSize.width() / scale.divisor, storedSize.height() / scale.divisor);
        if (!hint.isEmpty() && DivisorForHint(storedSize, hint) == scale.divisor) {
            const QSize decoded(ScaledSide(storedSize.width(), scale.eighths), ScaledSide(storedSize.height(), scale.eighths));
            // At exactly the reduced size the tool copies the picture, unless a filter is named.
            const bool averaging = decoded != storedReduced && decoded.width() < 2 * storedReduced.width()
                && decoded.height() < 2 * storedReduced.height();
            return {reduced, hint, averaging};
        }
    }
    return {reduced, QSize(), false};
}

} // namespace tessaline
