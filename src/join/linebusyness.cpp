/*
 * Measures how much pixel brightness changes along each line of the planned joined picture, and
 * moves page cuts to the quiet lines. PlanLineBusyness decodes each input at its placed size,
 * reading a cropped one at the scale that makes its kept part fill its place. It then passes the
 * pixels to AddLineBusyness, which adds each pixel's brightness differences to the left and above
 * to the line the pixel lies on. Caption bands are then raised above any picture. CutAtQuietLines
 * feeds the result to ChooseCuts and CutIntoPages, and it leaves the plan untouched when stopped.
 */
#include "linebusyness.h"

// C++
#include <cstdlib>

// Local
#include "common/stoptoken.h"
#include "inputstaging.h"
#include "joinplan.h"
#include "pagesplit.h"
#include "picturedecode.h"

namespace tessaline {

namespace {
// Above what the brightest difference of any line can add up to.
constexpr std::uint64_t kCaptionBusyness = std::uint64_t(1) << 40;
}

namespace {
// The brightness of each pixel of a row of Qt's 32-bit pixels, by the weights of its colours.
void RowBrightness(const QRgb* row, int width, std::vector<int>& brightness)
{
    // The weights add up to 256, so the shift keeps 0 to 255: white gives (256·255)>>8 = 255.
    for (int x = 0; x < width; ++x)
        brightness[size_t(x)] = (77 * qRed(row[x]) + 150 * qGreen(row[x]) + 29 * qBlue(row[x])) >> 8;
}
}

void AddLineBusyness(LineBusyness& busyness, const QImage& picture, QPoint place, Orientation orientation)
{
    // Other formats are converted so that scan lines can be read as QRgb.
    const bool is32Bit = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
    const QImage pixels = is32Bit ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const bool stacked = orientation == Orientation::Vertical;
    const qsizetype lines = qsizetype(busyness.size());
    const int width = pixels.width();
    std::vector<int> row(static_cast<size_t>(width));
    std::vector<int> above(static_cast<size_t>(width));
    for (int y = 0; y < pixels.height(); ++y) {
        RowBrightness(reinterpret_cast<const QRgb*>(pixels.constScanLine(y)), width, row);
        std::uint64_t rowSum = 0;
        for (int x = 0; x < width; ++x) {
            // The first column has no left neighbour and the first row no row above; they add only
            // the other difference, at most 255 each.
            const int across = x > 0 ? std::abs(row[size_t(x)] - row[size_t(x) - 1]) : 0;
            const int down = y > 0 ? std::abs(row[size_t(x)] - above[size_t(x)]) : 0;
            // When stacked, a row's sum goes to line place.y()+y; side by side, column x goes to
            // line place.x()+x. Lines outside the busyness are dropped.
            if (stacked) {
                rowSum += std::uint64_t(across + down);
            } else if (const qsizetype line = place.x() + x; line >= 0 && line < lines) {
                busyness[size_t(line)] += std::uint64_t(across + down);
            }
        }
        if (const qsizetype line = place.y() + y; stacked && line >= 0 && line < lines)
            busyness[size_t(line)] += rowSum;
        // The current row becomes the row above; its old contents are overwritten by the next
        // RowBrightness.
        row.swap(above);
    }
}

std::optional<LineBusyness> PlanLineBusyness(const JoinPlan& plan, const InputStaging& inputs, qint64 memoryBytes,
                                             const StopToken& stop)
{
    const Orientation orientation = plan.options.orientation;
    LineBusyness busyness(size_t(JoinedLength(plan)), 0);
    DecodeLimits limits;
    limits.memoryBytes = memoryBytes;
    limits.stop = &stop;
    for (qsizetype i = 0; i < plan.inputs.size(); ++i) {
        const MeasuredInput& input = plan.inputs.at(i);
        const QRect place = plan.places.at(i);
        // Inputs with no picture, an empty place or no open file add nothing.
        if (!input.picture || place.isEmpty() || inputs.descriptorAt(i) < 0)
            continue;
        // A cropped picture is read whole at the scale of its place, and only what it keeps counted.
        const QSize kept = input.keptSize();
        const QSize upright = input.uprightSize();
        // With upright width 1000, kept width 500 and place width 250, the whole is read 500 wide,
        // so that the kept part is exactly 250.
        const QSize whole = input.crop && !kept.isEmpty()
            ? QSize(int(qint64(upright.width()) * place.width() / kept.width()), int(qint64(upright.height()) * place.height() / kept.height()))
            : place.size();
        const QSize readSize = input.turned ? whole.transposed() : whole;
        const DecodedPicture decoded = DecodePicture(inputs.descriptorAt(i), input.storedSize, readSize, limits);
        // A stop request is also checked after a decode that succeeded.
        if (decoded.status == DecodedPicture::Status::Stopped || stop.requested())
            return std::nullopt;
        if (decoded.status != DecodedPicture::Status::Decoded)
            continue;
        if (!input.crop || kept.isEmpty()) {
            AddLineBusyness(busyness, decoded.image, place.topLeft(), orientation);
            continue;
        }
        const QRect crop = *input.crop;
        // The crop offset is scaled by the same ratio: x 200 of 1000, read 500 wide, becomes 100.
        const QRect keptPart(int(qint64(crop.x()) * whole.width() / upright.width()), int(qint64(crop.y()) * whole.height() / upright.height()),
                             place.width(), place.height());
        AddLineBusyness(busyness, decoded.image.copy(keptPart), place.topLeft(), orientation);
    }
    for (const PlannedCaption& caption : plan.captions) {
        const bool stacked = orientation == Orientation::Vertical;
        const int first = stacked ? caption.band.top() : caption.band.left();
        const int last = stacked ? caption.band.bottom() : caption.band.right();
        for (int line = std::max(first, 0); !caption.band.isEmpty() && line <= last && line < int(busyness.size()); ++line)
            busyness[size_t(line)] += kCaptionBusyness;
    }
    return busyness;
}

bool CutAtQuietLines(JoinPlan& plan, const InputStaging& inputs, qint64 memoryBytes, const StopToken& stop)
{
    const std::optional<LineBusyness> busyness = PlanLineBusyness(plan, inputs, memoryBytes, stop);
    if (!busyness)
        return false;
    // The page count stays the same; only where the cuts fall changes.
    CutIntoPages(plan, ChooseCuts(*busyness, JoinedLength(plan), int(plan.pages.size()), MaxPageLength(plan.options.pages)));
    return true;
}

} // namespace tessaline
