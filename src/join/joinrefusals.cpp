/*
 * Words each reason a join is turned away before the tool runs and decides when it applies,
 * judging from the paths as listed, from the measured inputs, or from the plan and the machine's
 * free memory and disk. Each check returns an empty string when it has nothing to refuse, so
 * callers test isEmpty and keep the first text found; PlanRefusal chains the measured checks in
 * the job's order. Many texts start with kCouldNotJoin, others are full sentences of their own,
 * and LosslessMemoryRefusal gives only a lowercase phrase.
 */
#include "joinrefusals.h"

// C++
#include <algorithm>
#include <cmath>

// Local
#include "common/paths.h"
#include "losslessplan.h"
#include "outputformat.h"
#include "pendingoutput.h"
#include "profileconversion.h"

namespace tessaline {

namespace {
// Rounded up: the file takes at least this much.
QString KiloBytes(qint64 bytes)
{
    // 1001 bytes gives (1001 + 999) / 1000 = 2 KB; 1000 gives 1 KB and 0 gives 0 KB.
    return QString::number((bytes + 999) / 1000) + QStringLiteral(" KB");
}

QString MiB(qint64 bytes)
{
    // Rounds up to whole mebibytes: 1 byte shows as 1 MiB, and 300,000,000 bytes as 287 MiB.
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024)) + QStringLiteral(" MiB");
}

QString NonRegularText(const QStringList& refused)
{
    if (refused.isEmpty())
        return {};
    return kCouldNotJoin + QStringLiteral("These entries are not files that can be read as pictures:\r\n")
        + PathLines(refused);
}

QString MissingText(QStringList missing)
{
    if (missing.isEmpty())
        return {};
    // The list is taken by value, so dropping a path named twice leaves the caller's list as it
    // was.
    missing.removeDuplicates();
    return kCouldNotJoin + QStringLiteral("These files cannot be found:\r\n") + PathLines(missing);
}

QStringList PathsOf(const QList<MeasuredInput>& inputs, InputAccess access)
{
    QStringList paths;
    for (const MeasuredInput& input : inputs) {
        // Keeps the order of the inputs, so the refusal names files in join order.
        if (input.access == access)
            paths << input.path;
    }
    return paths;
}
}

QString NonRegularEntriesRefusal(const QStringList& files)
{
    QStringList refused;
    for (const QString& path : files) {
        // A missing file is not refused here: the tool reports it.
        if (AccessOf(path) == InputAccess::NotPlainFile)
            refused << path;
    }
    return NonRegularText(refused);
}

QString NonRegularEntriesRefusal(const QList<MeasuredInput>& inputs)
{
    return NonRegularText(PathsOf(inputs, InputAccess::NotPlainFile));
}

QString MissingFilesRefusal(const QStringList& paths)
{
    QStringList missing;
    for (const QString& path : paths) {
        if (AccessOf(path) == InputAccess::Missing)
            missing << path;
    }
    return MissingText(missing);
}

QString MissingFilesRefusal(const QList<MeasuredInput>& inputs)
{
    return MissingText(PathsOf(inputs, InputAccess::Missing));
}

QString NoFreeNameRefusal(const QString& folder)
{
    return kCouldNotJoin
        + QStringLiteral("Every name for the joined picture up to the longest file name the folder %1 allows is "
                         "taken. Move or rename some joined pictures there, or choose another folder.")
              .arg(folder);
}

namespace {
// Both kinds of WebP share one side limit, named by the format's plain name.
QString SideLimitName(OutputFormat format)
{
    return FormatName(format == OutputFormat::WebPLossless ? OutputFormat::WebP : format);
}
}

QString SizeRefusal(QSize joined, OutputFormat format)
{
    const int maxSide = MaxSideOf(format);
    // A side equal to the limit still passes; either side alone going over it refuses.
    if (joined.width() <= maxSide && joined.height() <= maxSide)
        return {};
    return QStringLiteral("The joined picture would be %1 x %2 pixels, but a %3 picture can be at most %4 pixels "
                          "wide and %4 pixels high. Join fewer pictures, or choose a reduced size.")
        .arg(joined.width())
        .arg(joined.height())
        .arg(SideLimitName(format))
        .arg(maxSide);
}

QString OutputNameRefusal(const QString& outputPath, OutputFormat format)
{
    const std::optional<OutputFormat> named = FormatOfName(outputPath);
    // Extensions are compared rather than formats, so a named format that shares the chosen one's
    // extension passes. An empty path means no exact name was asked for and is never refused.
    if (outputPath.isEmpty() || (named && FormatExtension(*named) == FormatExtension(format)))
        return {};
    // For JPEG the advice names both usual extensions.
    const QString extensions = format == OutputFormat::Jpeg ? QStringLiteral(".jpg or .jpeg")
                                                            : QLatin1Char('.') + FormatExtension(format);
    const QString says = named ? QStringLiteral("that name says %1").arg(FormatName(*named))
                               : QStringLiteral("that name ends in no extension of a format Tessaline writes");
    return kCouldNotJoin
        + QStringLiteral("Cannot save a %1 picture as %2: %3. End the name in %4, or choose the format it names.")
              .arg(FormatName(format), outputPath, says, extensions);
}

QString LosslessLimitRefusal(const JoinOptions& options)
{
    // A maxBytes of zero or less means no size limit, and a lossy format can meet a limit by
    // lowering its quality, so only a set limit on a lossless format is refused.
    if (options.maxBytes <= 0 || !IsLosslessFormat(options.format))
        return {};
    return kCouldNotJoin
        + QStringLiteral("A %1 picture keeps every pixel, so no quality can make it smaller than its pictures make it. "
                         "Remove the size limit, or save as JPEG or WebP.")
              .arg(FormatName(options.format));
}

QString MaxSideRefusal(const JoinPlan& plan)
{
    const int longest = std::max(plan.joinedSize.width(), plan.joinedSize.height());
    // joinedSize already includes the captions, so a longest side it passes cannot be reached by
    // scaling the pictures; a maxSide of zero or less sets no limit.
    if (plan.options.maxSide <= 0 || longest <= plan.options.maxSide)
        return {};
    return QStringLiteral("The joined picture cannot keep within a longest side of %1 pixels: its captions are not "
                          "scaled, and with them it is at least %2 x %3 pixels. Choose a larger longest side, a "
                          "smaller caption size or no captions.")
        .arg(plan.options.maxSide)
        .arg(plan.joinedSize.width())
        .arg(plan.joinedSize.height());
}

QString PagesRefusal(const JoinPlan& plan)
{
    const OutputFormat format = plan.options.format;
    // Without pages, the whole joined picture is held to the format's side limit.
    if (plan.pages.isEmpty())
        return SizeRefusal(plan.joinedSize, format);
    // The page count is checked before any page's size, and the first page over the limit is the
    // one named.
    if (plan.pages.size() > kMaxPages)
        return QStringLiteral("The joined picture would be cut into %1 pages, but at most %2 pages are written at once. "
                              "Choose longer pages or fewer of them.")
            .arg(plan.pages.size())
            .arg(kMaxPages);
    for (const PlannedPage& page : plan.pages) {
        const QSize size = page.rect.size();
        if (size.width() > MaxSideOf(format) || size.height() > MaxSideOf(format))
            return QStringLiteral("A page would be %1 x %2 pixels, but a %3 picture can be at most %4 pixels wide and "
                                  "%4 pixels high. Choose shorter pages or more of them, or a reduced size.")
                .arg(size.width())
                .arg(size.height())
                .arg(SideLimitName(format))
                .arg(MaxSideOf(format));
    }
    return {};
}

std::optional<int> SplitLengthOffered(const JoinPlan& plan)
{
    // across is the side that does not grow as pictures are added: the width of a vertical stack,
    // the height of a row.
    const bool stacked = plan.options.orientation == Orientation::Vertical;
    const int across = stacked ? plan.joinedSize.width() : plan.joinedSize.height();
    const int maxSide = MaxSideOf(plan.options.format);
    // An offer needs a plan that is not cut yet, a cross side within the limit and a length over
    // it. With a limit of 1000, a vertical join 800 wide and 2500 long is offered pages 1000 long;
    // one 1200 wide is offered none, since its pages would still be too wide.
    if (!plan.pages.isEmpty() || across > maxSide || JoinedLength(plan) <= maxSide)
        return std::nullopt;
    // The longest page the format allows is offered, which gives the fewest pages.
    return maxSide;
}

QString TakenOutputRefusal(const QString& outputPath)
{
    if (!EntryExists(outputPath))
        return {};
    return kCouldNotJoin + QStringLiteral("The file %1 exists already.").arg(outputPath);
}

QString TakenOutputRefusal(const QList<PlannedPage>& pages)
{
    // Only the first page whose name exists is reported.
    for (const PlannedPage& page : pages) {
        if (const QString refusal = TakenOutputRefusal(page.outputPath); !refusal.isEmpty())
            return refusal;
    }
    return {};
}

QString NotPicturesRefusal(const QList<MeasuredInput>& inputs)
{
    QStringList refused;
    for (const MeasuredInput& input : inputs) {
        if (!input.picture)
            refused << input.path;
    }
    if (refused.isEmpty())
        return {};
    // A file listed twice is named once.
    refused.removeDuplicates();
    return kCouldNotJoin + QStringLiteral("These files are not pictures:\r\n") + PathLines(refused);
}

namespace {
// Every block of a Huffman-coded picture takes at least one bit in its first scan.
qint64 LeastBytesOf(const JpegBlockLayout& layout)
{
    // For a 4000 x 3000 JPEG sampled 2x2, 1x1, 1x1 the luma has 500 x 375 blocks and each chroma
    // 250 x 188, which is 281,500 blocks in all, so at least 35,187 bytes with the division
    // rounding down.
    qint64 blocks = 0;
    for (const JpegBlockLayout::Component& component : layout.components) {
        const QSize across = layout.blocksOf(component, layout.size);
        blocks += qint64(across.width()) * across.height();
    }
    return blocks / 8;
}
}

QString MissingDataRefusal(const QList<MeasuredInput>& inputs)
{
    QStringList refused;
    for (const MeasuredInput& input : inputs) {
        const std::optional<JpegBlockLayout>& layout = input.blockLayout;
        // Only Huffman-coded JPEGs are held to the one-bit floor; arithmetic-coded ones and inputs
        // with no block layout are never refused here.
        if (layout && !layout->arithmetic && input.fileSize < LeastBytesOf(*layout))
            refused << input.path;
    }
    if (refused.isEmpty())
        return {};
    refused.removeDuplicates();
    return kCouldNotJoin
        + QStringLiteral("These files are too short for the size their pictures claim: most of each picture is missing, "
                         "and making it up would take the memory of the whole size:\r\n")
        + PathLines(refused);
}

QString ChangedSizeRefusal(const MeasuredInput& input, QSize now)
{
    const auto text = [](QSize size) { return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()); };
    // The text is built without comparing anything: deciding that the size changed is the caller's
    // part. Unlike most refusals here it carries no kCouldNotJoin prefix.
    return QStringLiteral("%1 changed while it was joined: it was %2 pixels when it was measured and is now %3 pixels. "
                          "Join it again.")
        .arg(input.path, text(input.storedSize), text(now));
}

// Pixels that do not fit in memory go to the job's folder; a join that fits neither cannot finish.
// The conversions run, and leave their memory, before the tool starts; their copies stay in the
// job's folder while it runs.
QString MemoryRefusal(QSize joined, const MachineCapacity& capacity, const QString& folder,
                      const ConversionCost& conversions)
{
    // Conversions are checked against memory alone and first, since they run and free their memory
    // before the tool starts.
    if (conversions.memoryBytes > capacity.memoryBytes)
        return QStringLiteral("Converting the colours of the pictures with colour profiles needs about %1 of memory, but "
                              "only %2 is free. Close other programs, or join fewer pictures.")
            .arg(MiB(conversions.memoryBytes), MiB(capacity.memoryBytes));
    const qint64 need = kToolBytesPerPixel * joined.width() * joined.height();
    // Disk space taken by the conversions' copies is subtracted, clamped at zero when they would
    // take more than is free.
    const qint64 diskLeft = std::max<qint64>(0, capacity.diskBytes - conversions.diskBytes);
    // Either room is enough on its own: the memory the tool can have, or what is left in the
    // temporary folder.
    if (need <= capacity.memoryBytes || need <= diskLeft)
        return {};
    return QStringLiteral("The joined picture of %1 x %2 pixels needs about %3 while it is made, but the image tool "
                          "can have only %4 of memory and the temporary folder %5 has only %6 free. Close other "
                          "programs or free space there, join fewer pictures, or choose a reduced size.")
        .arg(joined.width())
        .arg(joined.height())
        .arg(MiB(need), MiB(capacity.memoryBytes), folder, MiB(diskLeft));
}

QString LosslessMemoryRefusal(const JoinPlan& plan, qint64 memoryBytes)
{
    // Returns a lowercase phrase with no prefix and no full stop, unlike the other refusals.
    const qint64 need = LosslessJoinBytes(plan);
    if (need <= memoryBytes)
        return {};
    return QStringLiteral("the joined picture's blocks need about %1 of memory and %2 is free").arg(MiB(need), MiB(memoryBytes));
}

namespace {
// A join within a size limit is encoded by the program, whose optimised Huffman tables take every
// block of the picture in memory: two bytes for each of its samples, at worst three a pixel.
QString LimitedEncodeRefusal(const JoinPlan& plan, qint64 memoryBytes)
{
    // Two bytes a sample and at most three samples a pixel: a 10000 x 5000 join needs 300,000,000
    // bytes, shown as 287 MiB.
    const qint64 need = 6LL * plan.joinedSize.width() * plan.joinedSize.height();
    // A plan that does not encode within a size limit is never refused here, whatever its size.
    if (!EncodesWithinLimit(plan) || need <= memoryBytes)
        return {};
    return QStringLiteral("Finding the quality that keeps the joined picture of %1 x %2 pixels within its size limit "
                          "needs about %3 of memory, but only %4 is free. Close other programs, or set a longest side.")
        .arg(plan.joinedSize.width())
        .arg(plan.joinedSize.height())
        .arg(MiB(need), MiB(memoryBytes));
}
}

QString PlanRefusal(const JoinPlan& plan, const MachineCapacity& capacity, const QString& temporaryFolder)
{
    // All five texts are computed before the loop, and the first non-empty one in this order is
    // returned.
    for (const QString& refusal : {NonRegularEntriesRefusal(plan.inputs), NotPicturesRefusal(plan.inputs),
                                    MissingDataRefusal(plan.inputs), PagesRefusal(plan), MaxSideRefusal(plan)}) {
        if (!refusal.isEmpty())
            return refusal;
    }
    // A lossless plan skips the memory and disk checks for the image tool.
    if (plan.engine == JoinEngineKind::Lossless)
        return {};
    const QString memory = MemoryRefusal(plan.joinedSize, capacity, temporaryFolder, ProfileConversionCost(plan, capacity.diskBytes));
    // The encoding check is reached only when the pixels fit, so a plan gets at most one memory
    // refusal.
    return memory.isEmpty() ? LimitedEncodeRefusal(plan, capacity.memoryBytes) : memory;
}

int FittingSide(const JoinPlan& plan, qint64 smallestBytes)
{
    const int longest = std::max(plan.joinedSize.width(), plan.joinedSize.height());
    // With a longest side of 8000, a limit of 1,000,000 bytes and 4,000,000 bytes at the lowest
    // quality, sqrt(0.25) = 0.5 gives 0.9 x 8000 x 0.5 = 3600 pixels; std::max keeps the answer at
    // least 1 when the ratio is tiny.
    return std::max(1, int(0.9 * longest * std::sqrt(double(plan.options.maxBytes) / double(smallestBytes))));
}

QString SizeLimitRefusal(const JoinPlan& plan, qint64 smallestBytes)
{
    const QSize joined = plan.joinedSize;
    // Both byte counts are rounded up to whole kilobytes.
    return kCouldNotJoin
        + QStringLiteral("At %1 x %2 pixels the joined picture takes at least %3 even at the lowest quality, more than "
                         "the limit of %4. Reduce the pixel size: a longest side of at most %5 pixels would fit.")
              .arg(joined.width())
              .arg(joined.height())
              .arg(KiloBytes(smallestBytes), KiloBytes(plan.options.maxBytes))
              .arg(FittingSide(plan, smallestBytes));
}

} // namespace tessaline
