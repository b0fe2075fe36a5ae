#include "profileconversion.h"

// C++
#include <vector>

// Qt
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QStorageInfo>
#include <QThreadPool>
#include <QtEndian>

// Local
#include "common/stoptoken.h"
#include "jobfolder.h"
#include "joinplan.h"
#include "joinrefusals.h"
#include "jpegquality.h"
#include "picturedecode.h"

namespace tessaline {

namespace {
// An RGB profile whose conversion the tool would take from lookup tables rather than from its
// primaries and curves, the only part Qt's colour spaces read.
bool IsMatrixRgbProfile(const QByteArray& profile)
{
    // A 128-byte header (the data's colour space at 16), then the tag count and 12 bytes a tag.
    constexpr qsizetype tableAt = 128;
    if (profile.size() < tableAt + 4 || profile.mid(16, 4) != "RGB ")
        return false;
    const quint32 count = qFromBigEndian<quint32>(profile.constData() + tableAt);
    if (count > quint32((profile.size() - tableAt - 4) / 12))
        return false;
    for (quint32 tag = 0; tag < count; ++tag) {
        const QByteArray signature = profile.mid(tableAt + 4 + 12 * qsizetype(tag), 4);
        if (signature.startsWith("A2B") || signature.startsWith("D2B"))
            return false;
    }
    return true;
}

struct Conversion
{
    qsizetype input = 0;
    // In the picture's stored orientation; invalid to keep its whole size.
    QSize readSize;
    // What its decode may take, from the size measured.
    qint64 memoryBytes = 0;
    // Where this program writes the copy, and the name the tool, which runs in the job's folder,
    // reads it by.
    QString copy;
    QString toolName;
    DecodedPicture::Status status = DecodedPicture::Status::Unreadable;
    // What the file's header told when it was read here.
    QSize decodedSize;
    bool written = false;
};

void WriteSrgbCopy(Conversion& conversion, const MeasuredInput& input, const StopToken& stop)
{
    // Through a descriptor of its own on the file the job opened and checked, read from its start.
    const InputFile file(input.source());
    if (file.access() != InputAccess::Opened)
        return;
    DecodedPicture decoded =
        DecodePicture(file.descriptor(), input.storedSize, conversion.readSize, {conversion.memoryBytes, &stop});
    conversion.status = decoded.status;
    conversion.decodedSize = decoded.storedSize;
    QImage& picture = decoded.image;
    if (decoded.status != DecodedPicture::Status::Decoded || !picture.colorSpace().isValid() || stop.requested())
        return;
    picture.convertToColorSpace(QColorSpace::SRgb);
    // Uncompressed: the tool reads it about as fast as the JPEG, and BMP is among the formats its
    // configuration lets it read.
    if (stop.requested() || !picture.save(conversion.copy, "BMP")) {
        // A copy cut short by a full disk would only take the space the tool needs.
        QFile::remove(conversion.copy);
        return;
    }
    conversion.written = true;
}

qint64 CopyBytes(QSize size)
{
    return 3 * qint64(size.width()) * size.height();
}

// The size a picture is read at in the plan, in its stored orientation: its place's in a reduced
// join, else its own (invalid). None for a picture reduced to nothing, which the tool decides on.
std::optional<QSize> ReadSizeOf(const JoinPlan& plan, qsizetype i)
{
    // A cropped picture is cropped by the tool in its own pixels.
    if (!plan.reduction || plan.inputs.at(i).crop)
        return QSize();
    if (plan.places.at(i).isEmpty())
        return std::nullopt;
    const QSize placed = plan.places.at(i).size();
    return plan.inputs.at(i).turned ? placed.transposed() : placed;
}

// The conversions a plan runs: each profiled JPEG in list order while the copies fit in half the
// free space of the job's folder (the tool may need the rest for pixels that do not fit in memory)
// and the decodes in kConversionMemoryBytes; those past either are left to the tool.
std::vector<Conversion> ConversionsFor(const JoinPlan& plan, qint64 freeDisk)
{
    std::vector<Conversion> conversions;
    qint64 diskLeft = freeDisk / 2;
    qint64 memoryLeft = kConversionMemoryBytes;
    for (qsizetype i = 0; i < plan.inputs.size(); ++i) {
        const MeasuredInput& input = plan.inputs.at(i);
        const std::optional<QSize> readSize = ReadSizeOf(plan, i);
        if (!input.convertsProfile || !input.blockLayout || !readSize)
            continue;
        const qint64 memory = JpegDecodeBytes(*input.blockLayout, *readSize);
        const qint64 disk = CopyBytes(readSize->isValid() ? *readSize : input.storedSize);
        if (memory > memoryLeft || disk > diskLeft)
            continue;
        memoryLeft -= memory;
        diskLeft -= disk;
        Conversion conversion;
        conversion.input = i;
        conversion.readSize = *readSize;
        conversion.memoryBytes = memory;
        conversions.push_back(conversion);
    }
    return conversions;
}
}

bool ConvertsProfileItself(QIODevice& device)
{
    const JpegColours colours = ReadJpegColours(device);
    return colours.precision == 8 && colours.components == 3 && IsMatrixRgbProfile(colours.iccProfile)
        && QColorSpace::fromIccProfile(colours.iccProfile).isValid();
}

ConversionCost ProfileConversionCost(const JoinPlan& plan, qint64 freeDisk)
{
    ConversionCost cost;
    for (const Conversion& conversion : ConversionsFor(plan, freeDisk)) {
        cost.memoryBytes += conversion.memoryBytes;
        const MeasuredInput& input = plan.inputs.at(conversion.input);
        cost.diskBytes += CopyBytes(conversion.readSize.isValid() ? conversion.readSize : input.storedSize);
    }
    return cost;
}

Expected<ToolCommand> ConvertProfiledInputs(const JoinPlan& plan, const JobFolder& folder, const StopToken& stop)
{
    std::vector<Conversion> conversions = ConversionsFor(plan, QStorageInfo(folder.path()).bytesAvailable());
    ToolCommand command = plan.command;
    QThreadPool workers;
    for (Conversion& conversion : conversions) {
        // Written through the open folder, never by the temporary folder's path.
        conversion.toolName = QStringLiteral("srgb-%1.bmp").arg(conversion.input + 1);
        conversion.copy = QStringLiteral("/proc/self/fd/%1/").arg(folder.descriptor()) + conversion.toolName;
        workers.start([&conversion, &input = plan.inputs.at(conversion.input), &stop] {
            WriteSrgbCopy(conversion, input, stop);
        });
    }
    // Waited for on the join's own thread; a stop ends every decode where it is.
    workers.waitForDone();
    for (const Conversion& conversion : conversions) {
        if (conversion.status == DecodedPicture::Status::SizeChanged)
            return Failure{ChangedSizeRefusal(plan.inputs.at(conversion.input), conversion.decodedSize)};
        if (conversion.written)
            command = command.readingInputAs(conversion.input, conversion.toolName);
    }
    return command;
}

} // namespace tessaline
