#pragma once

// C++
#include <optional>

// Qt
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// Local
#include "join/joinplan.h"

class QThreadPool;

namespace tessaline {

class PictureSamples;
class StopToken;
class ThumbnailCache;
struct JoinEnvironment;
struct JoinRequest;

// What the window shows of a join before it runs: the joined picture small, its facts, and what
// would stop it.
struct PreviewPicture
{
    // The plan drawn, once the files were measured.
    std::optional<JoinPlan> plan;
    // The joined picture drawn to fit the area asked for; null when there is nothing to plan.
    QImage image;
    QSize joinedSize;
    // The JPEG quality that would be written; with a size limit, the one it is estimated to lead to.
    int quality = 0;
    // About how many bytes the joined file would take.
    qint64 estimatedBytes = 0;
    // Why the join would be refused, as the job words it; empty when it would run.
    QString refusal;
    // Listed files that have no picture to show, in list order: marked empty places.
    QStringList unreadable;
    // Listed pictures whose decode would take more memory or more passes than a preview may: marked
    // empty places too, named apart, since the join itself may still read them.
    QStringList overBound;
};

// The facts under the picture: "1600 x 600 pixels, quality 85, about 420 KB, lossless" (or "not
// lossless: " and why; with a size limit "at most 2.0 MB: quality about 62" in place of the
// quality), the quality with the reason Smart-Detect kept the fixed one (see
// QualityText); a format other than JPEG is named before the quality ("WebP quality 85") or in
// its place ("PNG", "lossless WebP"); "" before any plan.
QString PreviewFacts(const PreviewPicture& preview);
// Names the listed files without a picture ("Cannot be read: a.jpg, notes.txt"), then those over
// the preview's bounds ("Cannot be previewed: huge.jpg"); "" when none.
QString UnreadableNote(const PreviewPicture& preview);

// Plans the request as the job would, with the quality it would take and the refusal it would
// give, and draws the plan from thumbnails of the files (decoded on worker threads, kept in cache)
// into a picture that fits area. Reads files: call it off the window's thread. The thumbnails are
// decoded on threads, which must not be the global pool: the window's painting waits for that one.
// The size estimate measures the pictures by the samples kept, when given (see PictureSamples).
// The overlaps of a join that removes them are found once for each pair of files, when seams keeps
// them. Once stop is set, measuring and decoding end at once and what is left is drawn empty.
PreviewPicture BuildPreview(const JoinRequest& request, const JoinEnvironment& environment, ThumbnailCache& cache,
                            QSize area, QThreadPool& threads, const StopToken& stop,
                            PictureSamples* samples = nullptr, SeamCache* seams = nullptr);


// The plan drawn at the scale that fits it into area: the background, each input's thumbnail (of the
// whole picture, drawn in part when it is cropped) at its place, a marked empty place where
// thumbnails holds a null picture, and a mark at each seam whose overlap was taken out.
QImage ComposePreview(const JoinPlan& plan, const QList<QImage>& thumbnails, QSize area);

} // namespace tessaline
