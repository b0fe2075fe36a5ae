#include "profileconversion.h"

// C++
#include <atomic>
#include <vector>

// Qt
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStorageInfo>
#include <QThreadPool>
#include <QtEndian>

// Local
#include "common/stoptoken.h"
#include "jobfolder.h"
#include "joinplan.h"
#include "jpegquality.h"

namespace tessaline {

namespace {
constexpr int kStopCheckMs = 10;

// A file that reads as ended once the conversions are abandoned, so that the decoder runs out of
// data and finishes early instead of decoding the rest of the picture.
class AbandonableFile : public QFile
{
public:
    AbandonableFile(const QString& path, const std::atomic<bool>& abandoned)
        : QFile(path)
        , m_abandoned(abandoned)
    {
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return m_abandoned ? -1 : QFile::readData(data, maxSize); }

private:
    const std::atomic<bool>& m_abandoned;
};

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
    QString source;
    // In the picture's stored orientation; invalid to keep its whole size.
    QSize readSize;
    // Where this program writes the copy, and the name the tool, which runs in the job's folder,
    // reads it by.
    QString copy;
    QString toolName;
    bool written = false;
};

bool WriteSrgbCopy(const Conversion& conversion, const std::atomic<bool>& abandoned)
{
    AbandonableFile file(conversion.source, abandoned);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&file, "jpeg");
    // The join was measured against the memory the machine has before it got here.
    reader.setAllocationLimit(0);
    // Upright as the tool's "-auto-orient" would turn it, from the same EXIF orientation.
    reader.setAutoTransform(true);
    if (conversion.readSize.isValid()) {
        // The decoder reduces by 1/2, 1/4 or 1/8 on its own and the rest of the way by averaging,
        // which takes a quality this high; below it, it drops pixels.
        reader.setScaledSize(conversion.readSize);
        reader.setQuality(100);
    }
    QImage picture = reader.read();
    if (picture.isNull() || !picture.colorSpace().isValid() || abandoned)
        return false;
    picture.convertToColorSpace(QColorSpace::SRgb);
    // Uncompressed: the tool reads it about as fast as the JPEG, and BMP is among the formats its
    // configuration lets it read.
    if (abandoned || !picture.save(conversion.copy, "BMP")) {
        // A copy cut short by a full disk would only take the space the tool needs.
        QFile::remove(conversion.copy);
        return false;
    }
    return true;
}

qint64 CopyBytes(QSize size)
{
    return 3 * qint64(size.width()) * size.height();
}

std::vector<Conversion> ConversionsFor(const JoinPlan& plan, const JobFolder& folder)
{
    std::vector<Conversion> conversions;
    // The copies take at most half the free space of the job's folder; the tool may need the rest
    // for pixels that do not fit in memory.
    qint64 spaceLeft = QStorageInfo(folder.path()).bytesAvailable() / 2;
    for (qsizetype i = 0; i < plan.inputs.size(); ++i) {
        const MeasuredInput& input = plan.inputs.at(i);
        if (!input.jpeg || !ConvertsProfileItself(input.source()))
            continue;
        QSize readSize;
        if (plan.reduction) {
            // A side reduced to nothing is the tool's to decide on, as in the plan.
            if (plan.places.at(i).isEmpty())
                continue;
            readSize = plan.places.at(i).size();
            if (input.turned)
                readSize.transpose();
        }
        spaceLeft -= CopyBytes(readSize.isValid() ? readSize : input.storedSize);
        if (spaceLeft < 0)
            break;
        // Written through the open folder, never by the temporary folder's path.
        const QString name = QStringLiteral("srgb-%1.bmp").arg(i + 1);
        conversions.push_back(
            {i, input.source(), readSize, QStringLiteral("/proc/self/fd/%1/").arg(folder.descriptor()) + name, name});
    }
    return conversions;
}
}

bool ConvertsProfileItself(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const JpegColours colours = ReadJpegColours(file);
    return colours.precision == 8 && colours.components == 3 && IsMatrixRgbProfile(colours.iccProfile)
        && QColorSpace::fromIccProfile(colours.iccProfile).isValid();
}

std::optional<ToolCommand> ConvertProfiledInputs(const JoinPlan& plan, const JobFolder& folder, const StopToken& stop)
{
    std::vector<Conversion> conversions = ConversionsFor(plan, folder);
    ToolCommand command = plan.command;
    if (conversions.empty())
        return command;
    std::atomic<bool> abandoned = false;
    QThreadPool workers;
    for (Conversion& conversion : conversions)
        workers.start([job = &conversion, &abandoned] { job->written = WriteSrgbCopy(*job, abandoned); });
    // Waited for on the join's own thread; a stop cuts the conversions short.
    while (!workers.waitForDone(kStopCheckMs)) {
        if (stop.requested())
            abandoned = true;
    }
    if (stop.requested())
        abandoned = true;
    if (abandoned)
        return std::nullopt;
    for (const Conversion& conversion : conversions) {
        if (conversion.written)
            command = command.readingInputAs(conversion.input, conversion.toolName);
    }
    return command;
}

} // namespace tessaline
