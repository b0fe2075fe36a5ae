/*
 * Decides whether a join plan can go through the lossless engine and what such a join holds in
 * memory. LosslessRefusal checks the options, then each picture on its own and against the first,
 * then each place against the block grid. It returns the first reason it finds, and an empty
 * string means lossless can go ahead. LosslessJoinBytes adds the joined blocks, the pictures that
 * may be read whole at the same time, and libjpeg's allowance. EngineLine reports the plan's
 * chosen engine, with the refusal stored in the plan.
 */
#include "losslessplan.h"

// C++
#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

// Qt
#include <QColor>

// Local
#include "common/paths.h"
#include "joinplan.h"
#include "losslessjoin.h"

namespace tessaline {

namespace {
QString NameOf(const MeasuredInput& input)
{
    return FileNameOf(input.path);
}

// The checks run in order and the first that fails gives the reason shown; empty means the options
// allow lossless.
QString OptionsRefusal(const JoinPlan& plan)
{
    if (plan.options.lossless == LosslessMode::Never)
        return QStringLiteral("lossless joins are turned off");
    // The blocks copied are JPEG's own.
    if (plan.options.format != OutputFormat::Jpeg)
        return QStringLiteral("it is saved as %1").arg(FormatName(plan.options.format));
    // A zero or negative value counts as no limit; only a positive one refuses.
    if (plan.options.maxBytes > 0)
        return QStringLiteral("a size limit is set");
    if (plan.options.maxSide > 0)
        return QStringLiteral("a longest side is set");
    // The pages are cut from the whole picture's pixels.
    if (!plan.pages.isEmpty())
        return QStringLiteral("the joined picture is cut into pages");
    // Text is drawn on pixels, which the lossless engine never has.
    if (plan.options.layout.captions != CaptionKind::None)
        return QStringLiteral("captions are drawn");
    // Blocks are copied whole: a crop would have to fall on the block grid, which overlaps seldom do.
    if (std::any_of(plan.inputs.begin(), plan.inputs.end(), [](const MeasuredInput& input) { return input.crop.has_value(); }))
        return QStringLiteral("overlaps are trimmed");
    if (plan.options.reduce)
        return QStringLiteral("the pictures are reduced");
    if (plan.options.qualityMode != QualityMode::SmartDetect)
        return QStringLiteral("a fixed quality is chosen");
    // Blocks no piece covers are made flat in this colour, so it must parse as a colour name.
    if (!QColor::isValidColorName(plan.background))
        return QStringLiteral("the background colour %1 is unknown").arg(plan.background);
    return {};
}

// The layout of the picture as it is shown, which the joined picture stores.
JpegBlockLayout UprightLayout(const MeasuredInput& input)
{
    // Dereferences blockLayout without a check: PictureRefusal confirms it for every input before
    // TurnRefusal or MatchRefusal runs, and LosslessJoinBytes checks the first itself.
    return input.blockLayout->turnedBy(input.turn);
}

// Turning moves whole blocks: a side that a mirror brings to the top or left must end on the block
// grid, and a transpose needs the same sampling across and down.
QString TurnRefusal(const MeasuredInput& input)
{
    if (input.turn.none())
        return {};
    const JpegBlockLayout upright = UprightLayout(input);
    const QSize grid = upright.blockSize();
    const QString turned = QStringLiteral("%1 is stored turned or mirrored and ").arg(NameOf(input));
    const QString needs = QStringLiteral("; lossless needs multiples of %1");
    // A transpose swaps across and down, so a grid such as 16 by 8 would become 8 by 16 and no
    // longer line up.
    if (input.turn.transposed && grid.width() != grid.height())
        return turned + QStringLiteral("its colours are sampled differently across and down");
    // Example: upright width 4001 on a 16-pixel grid leaves 4001 % 16 = 1, giving "4001 pixels
    // wide; lossless needs multiples of 16".
    if (input.turn.mirroredAcross && upright.size.width() % grid.width() != 0)
        return turned + QStringLiteral("%1 pixels wide").arg(upright.size.width()) + needs.arg(grid.width());
    if (input.turn.mirroredDown && upright.size.height() % grid.height() != 0)
        return turned + QStringLiteral("%1 pixels high").arg(upright.size.height()) + needs.arg(grid.height());
    return {};
}

// What one picture must be on its own.
QString PictureRefusal(const MeasuredInput& input)
{
    // A failed measurement or a non-JPEG stops here, before the layout is touched.
    if (!input.jpeg || !input.storedSize.isValid())
        return QStringLiteral("%1 is not a JPEG").arg(NameOf(input));
    // The layout must describe the stored size, or the blocks read would not match the picture
    // measured.
    if (!input.blockLayout || input.blockLayout->size != input.storedSize)
        return QStringLiteral("%1 cannot be read as a JPEG").arg(NameOf(input));
    const JpegBlockLayout& layout = *input.blockLayout;
    if (layout.arithmetic)
        return QStringLiteral("%1 uses arithmetic coding").arg(NameOf(input));
    // Other colour spaces are named by component count: four are reported as CMYK, any other count
    // as RGB.
    if (layout.colourSpace != JCS_YCbCr && layout.colourSpace != JCS_GRAYSCALE)
        return QStringLiteral("%1 is stored in %2").arg(NameOf(input), layout.components.size() == 4 ? QStringLiteral("CMYK")
                                                                                                      : QStringLiteral("RGB"));
    return TurnRefusal(input);
}

// What a picture must share with the first.
QString MatchRefusal(const MeasuredInput& input, const MeasuredInput& first)
{
    // Upright layouts are compared, so a turned picture is matched as it will sit in the join; the
    // first picture always matches itself.
    const JpegBlockLayout layout = UprightLayout(input);
    const JpegBlockLayout firstLayout = UprightLayout(first);
    if (layout.colourSpace != firstLayout.colourSpace || layout.components.size() != firstLayout.components.size())
        return QStringLiteral("%1 and %2 have different colour components").arg(NameOf(first), NameOf(input));
    for (size_t i = 0; i < layout.components.size(); ++i) {
        if (layout.components[i].horizontalSampling != firstLayout.components[i].horizontalSampling
            || layout.components[i].verticalSampling != firstLayout.components[i].verticalSampling)
            return QStringLiteral("%1 and %2 have different colour sampling").arg(NameOf(first), NameOf(input));
    }
    if (!layout.blocksMatch(firstLayout))
        return QStringLiteral("%1 and %2 were saved with different quantisation tables").arg(NameOf(first), NameOf(input));
    if (layout.iccProfile != firstLayout.iccProfile)
        return QStringLiteral("%1 and %2 have different colour profiles").arg(NameOf(first), NameOf(input));
    return {};
}

// Each picture starts on the block grid and ends on it, unless it ends at the joined picture's edge.
QString GridRefusal(const MeasuredInput& input, QRect place, QSize joined, QSize grid)
{
    const QString needs = QStringLiteral("; lossless needs multiples of %1");
    // Any scaling is refused: the place must be exactly the upright size.
    if (place.size() != input.uprightSize())
        return QStringLiteral("%1 is resized to fit").arg(NameOf(input));
    if (place.x() % grid.width() != 0)
        return QStringLiteral("%1 would start %2 pixels from the left").arg(NameOf(input)).arg(place.x())
            + needs.arg(grid.width());
    if (place.y() % grid.height() != 0)
        return QStringLiteral("%1 would start %2 pixels from the top").arg(NameOf(input)).arg(place.y())
            + needs.arg(grid.height());
    // Example: grid 16, x 0, width 100. With a joined width of 100 the right side is the edge and
    // passes; with 300, 100 % 16 = 4 refuses it.
    const int right = place.x() + place.width();
    if (right != joined.width() && right % grid.width() != 0)
        return QStringLiteral("%1 is %2 pixels wide").arg(NameOf(input)).arg(place.width()) + needs.arg(grid.width());
    const int bottom = place.y() + place.height();
    if (bottom != joined.height() && bottom % grid.height() != 0)
        return QStringLiteral("%1 is %2 pixels high").arg(NameOf(input)).arg(place.height()) + needs.arg(grid.height());
    return {};
}
}

QString LosslessRefusal(const JoinPlan& plan)
{
    QString refusal = OptionsRefusal(plan);
    // An options refusal wins; otherwise no inputs or an empty joined size give "nothing to join".
    if (!refusal.isEmpty() || plan.inputs.isEmpty() || plan.joinedSize.isEmpty())
        return refusal.isEmpty() ? QStringLiteral("nothing to join") : refusal;
    // Every picture is checked fully before any place, so a problem with a picture is reported
    // ahead of a problem with where it lands.
    for (const MeasuredInput& input : plan.inputs) {
        refusal = PictureRefusal(input);
        if (refusal.isEmpty())
            refusal = MatchRefusal(input, plan.inputs.first());
        if (!refusal.isEmpty())
            return refusal;
    }
    // Every input has passed MatchRefusal, so the first picture's upright grid is used for every
    // place.
    const QSize grid = UprightLayout(plan.inputs.first()).blockSize();
    for (qsizetype i = 0; i < plan.inputs.size(); ++i) {
        // places is indexed in step with inputs and must be at least as long.
        refusal = GridRefusal(plan.inputs.at(i), plan.places.at(i), plan.joinedSize, grid);
        if (!refusal.isEmpty())
            return refusal;
    }
    return {};
}

qint64 LosslessJoinBytes(const JoinPlan& plan)
{
    // No inputs, or a first picture without a layout, gives 0.
    if (plan.inputs.isEmpty() || !plan.inputs.first().blockLayout)
        return 0;
    std::vector<qint64> readWhole;
    for (const MeasuredInput& input : plan.inputs) {
        // Only turned or progressive pictures are held whole while read; the others are packed a
        // few rows at a time and are not counted here.
        if (input.blockLayout && (!input.turn.none() || input.blockLayout->progressive))
            readWhole.push_back(input.blockLayout->coefficientBytes(input.storedSize));
    }
    // The largest of them may be read at once.
    const size_t readAtOnce = std::min(readWhole.size(), size_t(LosslessReadersAtOnce(plan.inputs.size())));
    std::partial_sort(readWhole.begin(), readWhole.begin() + qsizetype(readAtOnce), readWhole.end(), std::greater<>());
    const qint64 readWholeBytes = std::accumulate(readWhole.begin(), readWhole.begin() + qsizetype(readAtOnce), qint64(0));
    return LosslessJoinedBytes(UprightLayout(plan.inputs.first()), plan.joinedSize) + readWholeBytes + kLibjpegOverheadBytes;
}

QString EngineLine(const JoinPlan& plan)
{
    if (plan.engine == JoinEngineKind::Lossless)
        return QStringLiteral("engine: lossless");
    // The stored refusal explains why the convert engine was chosen.
    return QStringLiteral("engine: convert (%1)").arg(plan.losslessRefusal);
}

} // namespace tessaline
