#include "joinplan.h"

// C++
#include <algorithm>
#include <optional>

// Qt
#include <QFile>
#include <QImageReader>

// Local
#include "jpegquality.h"
#include "picturemeasure.h"
#include "reducedread.h"

namespace tessaline {

namespace {
// Each picture is reduced on its own, so each side is rounded on its own.
QSize PlacedSize(const MeasuredInput& input, const JoinOptions& options)
{
    const QSize upright = input.uprightSize();
    if (!options.reduce)
        return upright;
    return QSize(ReducedSide(upright.width(), options.reducePercent), ReducedSide(upright.height(), options.reducePercent));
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
        const QSize size = PlacedSize(input, plan.options);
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

// WebP and TIFF are formats the tool reads that this system's image plugins may lack; their
// first bytes tell them apart from a note or a thumbnail cache.
QByteArray ToolOnlyPictureFormat(QIODevice& file)
{
    if (!file.seek(0))
        return {};
    const QByteArray head = file.read(12);
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return "webp";
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return "tiff";
    return {};
}

void AddCommand(JoinPlan& plan, const QStringList& toolArguments)
{
    const auto argumentOf = [&](qsizetype i) {
        return i < toolArguments.size() ? toolArguments.at(i) : plan.inputs.at(i).path;
    };
    ToolCommand& command = plan.command;
    const JoinOptions& options = plan.options;
    if (!options.reduce) {
        command.addOrientation(options.orientation);
        for (qsizetype i = 0; i < plan.inputs.size(); ++i)
            command.addInput(plan.inputs.at(i).path, argumentOf(i));
        command.addUprightSrgb();
    } else {
        for (qsizetype i = 0; i < plan.inputs.size(); ++i) {
            const MeasuredInput& input = plan.inputs.at(i);
            const ReducedRead read = input.jpeg ? PlanReducedRead(input.storedSize, input.turned, options.reducePercent)
                                                : ReducedRead();
            command.addReducedInput(input.path, argumentOf(i), read, options.reducePercent);
        }
        command.addAppend(options.orientation);
    }
    command.addQualityAndOutput(plan.quality, plan.outputPath);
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
    if (!LoadPictureInto(surface, device)) {
        input.format = ToolOnlyPictureFormat(device);
        input.picture = !input.format.isEmpty();
        return input;
    }
    input.picture = true;
    device.seek(0);
    const QImageReader reader(&device);
    input.storedSize = surface.size();
    input.turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    input.format = reader.format();
    input.jpeg = input.format == "jpeg";
    if (input.jpeg && device.seek(0))
        input.tableQuality = QualityFromQuantTables(ReadJpegQuantTables(device));
    return input;
}

JoinPlan PlanJoin(const QList<MeasuredInput>& inputs, const JoinOptions& options, int quality, const QString& outputPath,
                  const QString& toolPath, const QStringList& toolArguments)
{
    JoinPlan plan;
    plan.options = options;
    plan.inputs = inputs;
    // The tool would take 0 for its own default; 1 is the lowest JPEG has.
    plan.quality = std::clamp(quality, 1, 100);
    plan.outputPath = outputPath;
    plan.command = ToolCommand(toolPath, plan.background);
    PlaceAll(plan);
    AddCommand(plan, toolArguments);
    return plan;
}

QSize ReducedJoinSize(const QStringList& files, Orientation orientation, int percent)
{
    QList<MeasuredInput> inputs;
    for (const QString& file : files)
        inputs << MeasureInput(file);
    JoinOptions options;
    options.orientation = orientation;
    options.reduce = true;
    options.reducePercent = percent;
    return PlanJoin(inputs, options, 1, QString(), QString()).joinedSize;
}

} // namespace tessaline
