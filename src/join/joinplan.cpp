#include "joinplan.h"

// C++
#include <algorithm>
#include <limits>
#include <optional>

// Qt
#include <QColor>
#include <QFile>
#include <QImageReader>

// Local
#include "captionfont.h"
#include "common/paths.h"
#include "jpegquality.h"
#include "layoutcolour.h"
#include "pagesplit.h"
#include "profileconversion.h"
#include "picturemeasure.h"
#include "reducedread.h"

namespace tessaline {

namespace {
int Reduced(int length, const std::optional<Reduction>& reduction)
{
    return reduction ? ReducedSide(length, *reduction) : length;
}

// Each picture is reduced on its own, so each side is rounded on its own.
QSize PlacedSize(const MeasuredInput& input, const std::optional<Reduction>& reduction)
{
    const QSize kept = input.keptSize();
    return QSize(Reduced(kept.width(), reduction), Reduced(kept.height(), reduction));
}

// The tool appends at the top (side by side) or the left edge (stacked), one after the other.
void PlaceAll(JoinPlan& plan)
{
    const bool stacked = plan.options.orientation == Orientation::Vertical;
    QPoint next(0, 0);
    QSize joined(0, 0);
    for (const MeasuredInput& input : std::as_const(plan.inputs)) {
        if (!input.storedSize.isValid()) {
            plan.places << QRect(next, QSize(0, 0));
            continue;
        }
        const QSize size = PlacedSize(input, plan.reduction);
        plan.places << QRect(next, size);
        if (stacked) {
            next.ry() += size.height();
            joined = QSize(std::max(joined.width(), size.width()), joined.height() + size.height());
        } else {
            next.rx() += size.width();
            joined = QSize(joined.width() + size.width(), std::max(joined.height(), size.height()));
        }
    }
    plan.joinedSize = joined;
}

// Today's join: one line, sizes kept, top (left) edges lined up, nothing between the pictures,
// white behind them. Its command stays the plain append it always was.
bool IsPlainJoin(const JoinLayout& layout, qsizetype count)
{
    return layout.matching == SizeMatching::Keep && layout.alignment == Alignment::Start
        && layout.background == QLatin1String(kJoinBackground) && layout.spacing == 0 && layout.border == 0
        && (layout.columns == 0 || layout.columns >= count);
}

// The arrangement is worked out side by side, in rows; a stacked join is the same arrangement
// with width and height swapped, so that its "rows" are columns and its start is the left edge.
QSize InRowTerms(QSize size, bool stacked)
{
    return stacked ? size.transposed() : size;
}

// Each picture's size in row terms: matched to the smallest height (never enlarged), then reduced
// side by side, as if the whole matched join were reduced; never below one pixel, which the tool
// keeps too. Pictures that could not be measured have no size.
QList<QSize> ArrangedSizes(const QList<MeasuredInput>& inputs, const JoinOptions& options,
                           const std::optional<Reduction>& reduction, bool stacked)
{
    int smallestHeight = std::numeric_limits<int>::max();
    for (const MeasuredInput& input : inputs) {
        if (input.storedSize.isValid())
            smallestHeight = std::min(smallestHeight, InRowTerms(input.keptSize(), stacked).height());
    }
    QList<QSize> sizes;
    for (const MeasuredInput& input : inputs) {
        QSize size = input.storedSize.isValid() ? InRowTerms(input.keptSize(), stacked) : QSize(0, 0);
        if (options.layout.matching == SizeMatching::Match && size.height() > smallestHeight) {
            // Rounded half up, in whole numbers so that no platform's floating point differs.
            const qint64 width = (2 * qint64(size.width()) * smallestHeight + size.height()) / (2 * qint64(size.height()));
            size = QSize(int(width), smallestHeight);
        }
        if (!size.isEmpty())
            size = QSize(std::max(1, Reduced(size.width(), reduction)), std::max(1, Reduced(size.height(), reduction)));
        sizes << size;
    }
    return sizes;
}

int Offset(Alignment alignment, int room)
{
    switch (alignment) {
    case Alignment::Start:
        break;
    case Alignment::Center:
        return room / 2;
    case Alignment::End:
        return room;
    }
    return 0;
}

// A caption's band: its text's height and half again, for the letters below the line and room
// around them.
int CaptionBandHeight(const JoinLayout& layout)
{
    return layout.captions == CaptionKind::None ? 0 : layout.captionSize + layout.captionSize / 2;
}

// Rows of the layout's columns in list order, the spacing between neighbours and between rows, the
// border around all. A picture lower than its row, and a row narrower than the widest, sit at the
// alignment's place across it. A picture's caption band lies under it in its cell, at the picture's
// width; the sizes are matched and reduced before the bands are added.
void Arrange(JoinPlan& plan)
{
    const JoinOptions& options = plan.options;
    const bool stacked = options.orientation == Orientation::Vertical;
    const QList<QSize> sizes = ArrangedSizes(plan.inputs, options, plan.reduction, stacked);
    if (sizes.isEmpty()) {
        plan.joinedSize = QSize(0, 0);
        return;
    }
    const int band = CaptionBandHeight(options.layout);
    QList<QSize> cells;
    for (const QSize& size : sizes)
        cells << (size.isEmpty() ? size : InRowTerms(InRowTerms(size, stacked) + QSize(0, band), stacked));
    const qsizetype perRow = options.layout.columns > 0 ? std::min<qsizetype>(options.layout.columns, cells.size())
                                                        : cells.size();
    const int spacing = Reduced(options.layout.spacing, plan.reduction);
    const int border = Reduced(options.layout.border, plan.reduction);
    struct Row
    {
        qsizetype first;
        qsizetype count;
        QSize size;
    };
    QList<Row> rows;
    QSize content(0, -spacing);
    for (qsizetype first = 0; first < cells.size(); first += perRow) {
        Row row{first, std::min(perRow, cells.size() - first), QSize(-spacing, 0)};
        for (qsizetype i = row.first; i < row.first + row.count; ++i)
            row.size = QSize(row.size.width() + cells[i].width() + spacing, std::max(row.size.height(), cells[i].height()));
        content = QSize(std::max(content.width(), row.size.width()), content.height() + row.size.height() + spacing);
        rows << row;
    }
    int top = border;
    for (const Row& row : std::as_const(rows)) {
        int left = border + Offset(options.layout.alignment, content.width() - row.size.width());
        for (qsizetype i = row.first; i < row.first + row.count; ++i) {
            const QRect cell(left, top + Offset(options.layout.alignment, row.size.height() - cells[i].height()),
                             cells[i].width(), cells[i].height());
            const QRect place(stacked ? QPoint(cell.y(), cell.x()) : cell.topLeft(), InRowTerms(sizes[i], stacked));
            plan.places << place;
            if (band > 0)
                plan.captions << PlannedCaption{
                    QString(), place.isEmpty() ? QRect() : QRect(place.left(), place.bottom() + 1, place.width(), band), QString()};
            left += cells[i].width() + spacing;
        }
        top += row.size.height() + spacing;
    }
    plan.joinedSize = InRowTerms(content + QSize(2 * border, 2 * border), stacked);
}

QString CaptionTextOf(CaptionKind kind, const QString& path, qsizetype index)
{
    switch (kind) {
    case CaptionKind::None:
        break;
    case CaptionKind::Name:
        return FileNameOf(path);
    case CaptionKind::Number:
        return QString::number(index + 1);
    case CaptionKind::Stem:
        return StripExtension(FileNameOf(path));
    }
    return {};
}

// Black on a light background, white on a dark one, by the background's luminance.
QString CaptionColourOn(const QString& background)
{
    const QColor colour(ToolColour(background));
    const int luminance = (299 * colour.red() + 587 * colour.green() + 114 * colour.blue()) / 1000;
    return luminance >= 128 ? QStringLiteral("#000000") : QStringLiteral("#ffffff");
}

// Each caption's text, cut to leave a quarter of the text height free at either end of its band.
void WriteCaptions(JoinPlan& plan)
{
    const JoinLayout& layout = plan.options.layout;
    plan.captionColour = CaptionColourOn(plan.background);
    for (qsizetype i = 0; i < plan.captions.size(); ++i) {
        PlannedCaption& caption = plan.captions[i];
        if (caption.band.isEmpty())
            continue;
        const QString text = CaptionTextOf(layout.captions, plan.inputs.at(i).path, i);
        caption.fontPath = CaptionFontFor(text);
        caption.text = ElidedInTheMiddle(text, layout.captionSize, caption.band.width() - layout.captionSize / 2, caption.fontPath);
    }
}

// How the tool reads a picture that must end up placedSize: at its own size (no sizing), or sized
// from the smallest JPEG decoding scale that still holds it. A cropped picture is read whole, so
// that its crop is taken in its own pixels, and sized after the crop.
ReducedRead ArrangedRead(const MeasuredInput& input, QSize placedSize)
{
    if (!input.storedSize.isValid() || placedSize == input.keptSize())
        return {};
    if (input.crop)
        return {placedSize, QSize(), false};
    if (input.jpeg)
        return PlanReducedReadTo(input.storedSize, input.turned, placedSize);
    return {placedSize, QSize(), false};
}

// The quality words and the joined picture's output, or one output for each page.
void AddOutputs(ToolCommand& command, const JoinPlan& plan, qint64 maxBytes)
{
    if (plan.pages.isEmpty()) {
        command.addQualityAndOutput(plan.quality, plan.outputPath, maxBytes, plan.options.format);
        return;
    }
    QList<QRect> rects;
    QStringList paths;
    for (const PlannedPage& page : plan.pages) {
        rects << page.rect;
        paths << page.outputPath;
    }
    command.addQualityAndPages(plan.quality, rects, paths, maxBytes, plan.options.format);
}

void AddCommand(JoinPlan& plan)
{
    const auto argumentOf = [&](qsizetype i) {
        const MeasuredInput& input = plan.inputs.at(i);
        return input.toolArgument.isEmpty() ? input.path : input.toolArgument;
    };
    ToolCommand& command = plan.command;
    const JoinOptions& options = plan.options;
    if (plan.arranged) {
        command.addCanvas(plan.joinedSize);
        for (qsizetype i = 0; i < plan.inputs.size(); ++i)
            command.addPlacedInput(plan.inputs.at(i).path, argumentOf(i), ArrangedRead(plan.inputs.at(i), plan.places.at(i).size()),
                                   plan.places.at(i).topLeft(), plan.inputs.at(i).crop.value_or(QRect()));
        for (const PlannedCaption& caption : std::as_const(plan.captions)) {
            if (!caption.text.isEmpty())
                command.addCaption(caption.text, caption.band, plan.captionColour, options.layout.captionSize,
                                   caption.fontPath);
        }
    } else if (!plan.reduction) {
        command.addOrientation(options.orientation);
        for (qsizetype i = 0; i < plan.inputs.size(); ++i)
            command.addInput(plan.inputs.at(i).path, argumentOf(i));
        command.addUprightSrgb();
    } else {
        const Reduction reduction = *plan.reduction;
        // The tool's own rounding of a percentage gives the planned sizes; any other reduction
        // (a longest side's) names each picture's size.
        const int percent = ReducedSide(100, reduction);
        const bool byPercent = reduction.denominator == 100;
        for (qsizetype i = 0; i < plan.inputs.size(); ++i) {
            const MeasuredInput& input = plan.inputs.at(i);
            const QSize placed = plan.places.at(i).size();
            ReducedRead read;
            if (input.jpeg)
                read = PlanReducedReadTo(input.storedSize, input.turned, placed);
            else if (!byPercent && !placed.isEmpty())
                read = ReducedRead{placed, QSize(), false};
            command.addReducedInput(input.path, argumentOf(i), read, percent);
        }
        command.addAppend(options.orientation);
    }
    if (EncodesWithinLimit(plan)) {
        command.addPixelsOutput(QLatin1String(kJoinedPixelsName));
        return;
    }
    if (options.format == OutputFormat::WebP && options.maxBytes > 0) {
        plan.sizeAimedCommand = command;
        AddOutputs(*plan.sizeAimedCommand, plan, options.maxBytes);
        AddOutputs(command, plan, 0);
        return;
    }
    AddOutputs(command, plan, options.maxBytes);
}

void BuildCommand(JoinPlan& plan, const QString& toolPath)
{
    plan.command = ToolCommand(toolPath, plan.arranged ? ToolColour(plan.background) : plan.background);
    plan.sizeAimedCommand.reset();
    AddCommand(plan);
}

void SetPages(JoinPlan& plan, const QList<int>& cuts)
{
    const QList<QRect> rects = PageRects(plan.joinedSize, plan.options.orientation, cuts);
    plan.pages.clear();
    for (qsizetype page = 0; page < rects.size(); ++page)
        plan.pages << PlannedPage{rects.at(page), PagePath(plan.outputPath, int(page + 1))};
}

// The pages at their even places, until the job finds the quiet lines to cut at.
void PlanPages(JoinPlan& plan)
{
    const int length = JoinedLength(plan);
    const int count = PageCount(length, plan.options.pages);
    if (count > 1)
        SetPages(plan, ChooseCuts({}, length, count, MaxPageLength(plan.options.pages)));
}

// The reader mirrors the stored picture across and down first, then turns it a quarter clockwise;
// a quarter turn clockwise is a transpose mirrored across, so the mirrors trade places.
BlockTurn BlockTurnOf(QImageIOHandler::Transformations transformation)
{
    const bool across = transformation & QImageIOHandler::TransformationMirror;
    const bool down = transformation & QImageIOHandler::TransformationFlip;
    if (!(transformation & QImageIOHandler::TransformationRotate90))
        return {false, across, down};
    return {true, !down, across};
}
}

MeasuredInput MeasureInput(const QString& path)
{
    return MeasureInput(InputFile(path));
}

MeasuredInput MeasureInput(const InputFile& file)
{
    MeasuredInput input;
    input.path = file.path();
    input.access = file.access();
    input.fileSize = file.size();
    QFile device;
    if (file.access() != InputAccess::Opened
        || !device.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return input;
    PictureSurface surface;
    // Every format the program offers has its image plugin here (WebP and TIFF come with the
    // program's dependencies): what no plugin reads is no picture, never one of unknown size.
    if (!LoadPictureInto(surface, device))
        return input;
    input.picture = true;
    device.seek(0);
    const QImageReader reader(&device);
    // The format first: the TIFF plugin reads its header to tell the transformation, after which
    // it no longer tells its format.
    input.format = reader.format();
    input.storedSize = surface.size();
    input.turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    input.turn = BlockTurnOf(reader.transformation());
    input.jpeg = input.format == "jpeg";
    if (input.jpeg && device.seek(0))
        input.tableQuality = QualityFromQuantTables(ReadJpegQuantTables(device));
    if (input.jpeg && device.seek(0))
        input.convertsProfile = ConvertsProfileItself(device);
    if (input.jpeg)
        input.blockLayout = ReadJpegBlockLayout(file.descriptor());
    return input;
}

namespace {
JoinPlan PlanReducedBy(const QList<MeasuredInput>& inputs, const JoinOptions& options,
                       const std::optional<Reduction>& reduction, int quality, const QString& outputPath,
                       const QString& toolPath)
{
    JoinPlan plan;
    plan.reduction = reduction;
    plan.options = options;
    plan.inputs = inputs;
    // The tool would take 0 for its own default; 1 is the lowest JPEG has.
    plan.quality = std::clamp(quality, 1, 100);
    plan.outputPath = outputPath;
    plan.background = options.layout.background;
    // The tool crops each picture in a group of its own, as it places the pictures of a layout.
    const bool cropped = std::any_of(inputs.begin(), inputs.end(), [](const MeasuredInput& input) { return input.crop.has_value(); });
    plan.arranged = !IsPlainJoin(options.layout, inputs.size()) || options.layout.captions != CaptionKind::None || cropped;
    if (plan.arranged) {
        Arrange(plan);
        WriteCaptions(plan);
    } else
        PlaceAll(plan);
    PlanPages(plan);
    BuildCommand(plan, toolPath);
    return plan;
}

int LongestSide(QSize size)
{
    return std::max(size.width(), size.height());
}
}

void CutIntoPages(JoinPlan& plan, const QList<int>& cuts)
{
    SetPages(plan, cuts);
    BuildCommand(plan, plan.command.program());
}

int JoinedLength(const JoinPlan& plan)
{
    return plan.options.orientation == Orientation::Vertical ? plan.joinedSize.height() : plan.joinedSize.width();
}

JoinPlan PlanJoin(const QList<MeasuredInput>& inputs, const JoinOptions& options, int quality, const QString& outputPath,
                  const QString& toolPath)
{
    if (options.maxSide <= 0) {
        const std::optional<Reduction> percentage =
            options.reduce ? std::optional<Reduction>(Reduction{options.reducePercent, 100}) : std::nullopt;
        return PlanReducedBy(inputs, options, percentage, quality, outputPath, toolPath);
    }
    JoinPlan plan = PlanReducedBy(inputs, options, std::nullopt, quality, outputPath, toolPath);
    const int fullLongest = LongestSide(plan.joinedSize);
    if (fullLongest <= options.maxSide)
        return plan;
    // Each picture, gap and border is rounded on its own, so the sum may pass the limit by a few
    // pixels: the reduction is lowered until it does not.
    Reduction reduction{options.maxSide, fullLongest};
    for (;;) {
        plan = PlanReducedBy(inputs, options, reduction, quality, outputPath, toolPath);
        const int longest = LongestSide(plan.joinedSize);
        if (longest <= options.maxSide || reduction.numerator <= 1)
            return plan;
        reduction.numerator = std::max<qint64>(1, std::min(reduction.numerator - 1, reduction.numerator * options.maxSide / longest));
    }
}

} // namespace tessaline
