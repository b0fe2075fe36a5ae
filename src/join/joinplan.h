#pragma once

// Qt
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// C++
#include <optional>

// Local
#include "joinoptions.h"
#include "jpegblocks.h"
#include "outputformat.h"
#include "overlapfinder.h"
#include "picturemeasure.h"
#include "reducedread.h"
#include "toolcommand.h"

namespace tessaline {

// What the image tool holds at most for each pixel of the joined picture: the pictures as read and
// the joined one, each at 8 bytes a pixel.
inline constexpr qint64 kToolBytesPerPixel = 16;

// One listed file as a join measured it, from its header alone.
struct MeasuredInput
{
    QString path;
    // The pixel size stored in the file; invalid when it could not be loaded as a picture.
    QSize storedSize;
    // Viewers show it turned a quarter.
    bool turned = false;
    // How its EXIF orientation turns its stored blocks upright; none when viewers show it as stored.
    BlockTurn turn;
    bool jpeg = false;
    // It loaded here as a picture, so its size is known.
    bool picture = false;
    InputAccess access = InputAccess::Opened;
    // The format its first bytes show, by the tool's name for it ("jpeg", "png", "webp"): the tool
    // reads an open file only when told its format. Empty for no picture.
    QByteArray format;
    // The JPEG quality its quantisation tables were scaled for, and its length for the estimate of
    // a JPEG without tables: Smart-Detect reads neither from the file again.
    std::optional<int> tableQuality;
    // How a JPEG stores its blocks, read by libjpeg; none when it could not read the header.
    std::optional<JpegBlockLayout> blockLayout;
    // A JPEG whose colours the join converts from its profile itself (see ConvertsProfileItself).
    bool convertsProfile = false;
    qint64 fileSize = 0;
    // Where this program reads the file the job opened, while the job holds it open; empty when it
    // reads by path (see MeasuredInput::source).
    QString openedPath;
    // How the tool reads the file the job opened (see InputStaging); empty when it reads the path.
    QString toolArgument;

    // The name that reaches the file measured.
    QString source() const { return openedPath.isEmpty() ? path : openedPath; }

    QSize uprightSize() const { return turned ? storedSize.transposed() : storedSize; }
    // What the join keeps of the upright picture: its crop, or the whole.
    QSize keptSize() const { return crop ? crop->size() : uprightSize(); }

    // The part of the upright picture the join keeps, when overlaps are trimmed; none for the whole.
    std::optional<QRect> crop;
};

// Measures the file at path; a file that is missing or no picture gives an invalid size. Opens it
// without blocking and reads nothing of an entry that is no regular file (see InputFile).
MeasuredInput MeasureInput(const QString& path);
// The same from a file opened already, which the job hands to the tool afterwards.
MeasuredInput MeasureInput(const InputFile& file);

// A line of text under one picture of the joined picture.
struct PlannedCaption
{
    // As drawn: cut in the middle when the whole is wider than the picture.
    QString text;
    // In the joined picture's pixels, at the picture's width right under it; empty for a picture
    // that could not be measured.
    QRect band;
    // The font file it is drawn with, the first caption font that has all its characters.
    QString fontPath;
};

// One page of a joined picture cut into pages.
struct PlannedPage
{
    // Where it lies in the joined picture, in its pixels.
    QRect rect;
    QString outputPath;
};

// What carries out a plan: the image tool, or the lossless engine, which copies the photos'
// quantised blocks.
enum class JoinEngineKind { ImageTool, Lossless };

// Everything one join will do, decided before the tool runs: what the command line, a preview and
// the tests read, and what the job runs.
struct JoinPlan
{
    JoinOptions options;
    QList<MeasuredInput> inputs;
    // Where each input lands in the joined picture, in its pixels; empty for an input that could
    // not be measured, which the tool decides on by itself.
    QList<QRect> places;
    QSize joinedSize;
    // One for each input, in list order, when the layout asks for captions; none otherwise.
    QList<PlannedCaption> captions;
    // The captions' text colour, "#000000" or "#ffffff", whichever stands out from the background.
    QString captionColour;
    // Laid out by the options' layout on a canvas, rather than appended as the plain join is.
    bool arranged = false;
    // How every side is reduced: by the options' percentage, or to keep within their longest
    // side; none at full size.
    std::optional<Reduction> reduction;
    // The JPEG quality written, 1 to 100.
    int quality = 1;
    QString outputPath;
    // The pages the joined picture is cut into, in order, named from the output path (see
    // PagePath); none when it is written whole. Planned at their even places until CutIntoPages
    // moves them to quiet lines.
    QList<PlannedPage> pages;
    // Behind every transparent part and in the empty area of the joined picture.
    QString background = QLatin1String(kJoinBackground);
    JoinEngineKind engine = JoinEngineKind::ImageTool;
    // Why the lossless engine does not join this plan ("Sunset.jpg is 4001 pixels wide; lossless
    // needs multiples of 16"); empty when it does.
    QString losslessRefusal;
    // What each neighbouring pair left out, when overlaps are trimmed (see MeasuredInput::crop).
    QList<SeamTrim> seams;
    ToolCommand command{QString()};
    // WebP with a size limit: the same join with libwebp aiming at the limit, run only when the
    // command at the quality chosen writes more than the limit, since libwebp's search would as
    // well raise the quality above the one chosen.
    std::optional<ToolCommand> sizeAimedCommand;
};

// A JPEG join within a size limit, written whole: the tool writes the joined pixels, and the
// program finds the highest quality whose file fits and encodes them itself. (Each page of a join
// cut into pages is kept within the limit by the tool's own search.)
inline bool EncodesWithinLimit(const JoinPlan& plan)
{
    return plan.options.maxBytes > 0 && plan.options.format == OutputFormat::Jpeg && plan.pages.isEmpty();
}

// The plan for these inputs in this order: reduced by the options' percentage, or, when they set a
// longest side, scaled down as a whole until neither side passes it.
JoinPlan PlanJoin(const QList<MeasuredInput>& inputs, const JoinOptions& options, int quality, const QString& outputPath,
                  const QString& toolPath);

// The plan with its pages beginning at these places along the joined picture's length (one fewer
// than its pages) and its command cutting them there.
void CutIntoPages(JoinPlan& plan, const QList<int>& cuts);
// The joined picture's length: its height stacked, its width side by side.
int JoinedLength(const JoinPlan& plan);

} // namespace tessaline
