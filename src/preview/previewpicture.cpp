#include "previewpicture.h"

// C++
#include <algorithm>

// Qt
#include <QColor>
#include <QFileInfo>
#include <QPainter>
#include <QtConcurrent/QtConcurrentMap>

// Local
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "common/stoptoken.h"
#include "join/captionfont.h"
#include "join/joinenvironment.h"
#include "join/joinplan.h"
#include "join/joinplanner.h"
#include "join/joinquality.h"
#include "join/joinrefusals.h"
#include "join/pendingoutput.h"
#include "sizeestimate.h"
#include "thumbnailcache.h"

namespace tessaline {

namespace {
// A place drawn smaller than this on a side shows no detail: it gets no thumbnail, only a tint.
constexpr qreal kSmallestDrawnSide = 2;
const QColor kSmallPlaceTint(0x80, 0x80, 0x80);
// Stands out on white, black and most pictures alike.
const QColor kPageCutColour(0xff, 0x00, 0xff);
const QColor kUnreadableFill(0xe0, 0xe0, 0xe0);
const QColor kUnreadableMark(0xc0, 0x20, 0x20);

qreal ScaleToFit(QSize joined, QSize area)
{
    if (joined.isEmpty())
        return 0;
    return std::min(qreal(area.width()) / joined.width(), qreal(area.height()) / joined.height());
}

QRectF DrawnPlace(const QRect& place, qreal scale)
{
    return QRectF(place.x() * scale, place.y() * scale, place.width() * scale, place.height() * scale);
}

void DrawUnreadable(QPainter& painter, const QRectF& place)
{
    painter.fillRect(place, kUnreadableFill);
    painter.setPen(QPen(kUnreadableMark, 2));
    painter.drawRect(place.adjusted(1, 1, -1, -1));
    painter.drawLine(place.topLeft(), place.bottomRight());
    painter.drawLine(place.topRight(), place.bottomLeft());
}

// The size a place's thumbnail is decoded to fit: the place as drawn, and never so small that
// every small change of the window's size decodes it again.
QSize ThumbnailBound(const QRectF& drawn)
{
    constexpr int kFloor = 32;
    return drawn.size().toSize().expandedTo(QSize(kFloor, kFloor));
}

// The whole upright picture at the scale its place is drawn at: a cropped picture's thumbnail is
// decoded whole and drawn in part.
QRectF DrawnWhole(const MeasuredInput& input, const QRectF& drawn)
{
    const QSize kept = input.keptSize();
    if (!input.crop || kept.isEmpty())
        return drawn;
    const QSize upright = input.uprightSize();
    return QRectF(drawn.topLeft(), QSizeF(drawn.width() * upright.width() / kept.width(),
                                          drawn.height() * upright.height() / kept.height()));
}

// The part of a thumbnail of the whole picture that its crop keeps.
QRectF CropIn(const MeasuredInput& input, const QImage& thumbnail)
{
    const QSize upright = input.uprightSize();
    if (!input.crop || upright.isEmpty())
        return thumbnail.rect();
    const qreal across = qreal(thumbnail.width()) / upright.width();
    const qreal down = qreal(thumbnail.height()) / upright.height();
    const QRect crop = *input.crop;
    return QRectF(crop.x() * across, crop.y() * down, crop.width() * across, crop.height() * down);
}

// Where an overlap was taken out: a dashed line across the seam with a mark at either end.
void MarkTrimmedSeams(QPainter& painter, const JoinPlan& plan, qreal scale)
{
    const QColor mark(0xd0, 0x20, 0x80);
    const bool stacked = plan.options.orientation == Orientation::Vertical;
    for (qsizetype i = 0; i < plan.seams.size() && i + 1 < plan.places.size(); ++i) {
        if (!plan.seams.at(i).trimmed())
            continue;
        const QRectF next = DrawnPlace(plan.places.at(i + 1), scale);
        const QLineF seam = stacked ? QLineF(0, next.top(), painter.device()->width(), next.top())
                                    : QLineF(next.left(), 0, next.left(), painter.device()->height());
        painter.setPen(QPen(mark, 1, Qt::DashLine));
        painter.drawLine(seam);
        constexpr qreal kMarkSize = 5;
        const QPointF across = stacked ? QPointF(kMarkSize, 0) : QPointF(0, kMarkSize);
        const QPointF along = stacked ? QPointF(0, kMarkSize) : QPointF(kMarkSize, 0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(mark);
        for (const auto& [tip, inward] : {std::pair{seam.p1(), across}, std::pair{seam.p2(), -across}})
            painter.drawPolygon(QPolygonF{tip, tip + inward + along, tip + inward - along});
        painter.setBrush(Qt::NoBrush);
    }
}

// The thumbnails of the inputs whose places are drawn large enough to show them, decoded in
// parallel, each to the size of its place; none for every other input.
QList<Thumbnail> ThumbnailsOf(const JoinPlan& plan, ThumbnailCache& cache, QSize area, QThreadPool& threads,
                              const StopToken& stop)
{
    const qreal scale = ScaleToFit(plan.joinedSize, area);
    QList<qsizetype> shown;
    for (qsizetype i = 0; i < plan.inputs.size(); ++i) {
        const QRectF drawn = DrawnPlace(plan.places.at(i), scale);
        if (drawn.width() >= kSmallestDrawnSide && drawn.height() >= kSmallestDrawnSide)
            shown << i;
    }
    // This thread waits while the others decode: it lends its place in the pool to them, so a pool
    // of one thread still decodes.
    threads.releaseThread();
    const QList<Thumbnail> decoded = QtConcurrent::blockingMapped<QList<Thumbnail>>(&threads, shown, [&](qsizetype i) {
        const MeasuredInput& input = plan.inputs.at(i);
        return cache.thumbnail(input, ThumbnailBound(DrawnWhole(input, DrawnPlace(plan.places.at(i), scale))), stop);
    });
    threads.reserveThread();
    QList<Thumbnail> thumbnails(plan.inputs.size());
    for (qsizetype k = 0; k < shown.size(); ++k)
        thumbnails[shown.at(k)] = decoded.at(k);
    return thumbnails;
}

QList<QImage> ImagesOf(const QList<Thumbnail>& thumbnails)
{
    QList<QImage> images;
    images.reserve(thumbnails.size());
    for (const Thumbnail& thumbnail : thumbnails)
        images << thumbnail.image;
    return images;
}

QString SizeText(qint64 bytes)
{
    if (bytes < 1000 * 1000)
        return QStringLiteral("%1 KB").arg(std::max<qint64>(1, (bytes + 500) / 1000));
    return QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 1);
}
}

namespace {
// Whether the join would be lossless, or why not; nothing when the user turned it off.
QString LosslessFact(const PreviewPicture& preview)
{
    if (!preview.plan || preview.plan->options.lossless == LosslessMode::Never)
        return {};
    if (preview.plan->engine == JoinEngineKind::Lossless)
        return QStringLiteral(", lossless");
    return QStringLiteral(", not lossless: ") + preview.plan->losslessRefusal;
}
}

namespace {
// The quality as the job would take it, or the size limit and the quality it is estimated to lead
// to; a format other than JPEG goes first ("WebP quality 85"), and a lossless one has no quality.
QString QualityFact(const PreviewPicture& preview)
{
    const OutputFormat format = preview.plan->options.format;
    if (IsLosslessFormat(format))
        return FormatName(format);
    const QString formatName = format == OutputFormat::Jpeg ? QString() : FormatName(format) + QLatin1Char(' ');
    const qint64 maxBytes = preview.plan->options.maxBytes;
    if (maxBytes <= 0)
        return formatName + QualityText(*preview.plan);
    return formatName + QStringLiteral("at most %1: quality about %2").arg(SizeText(maxBytes)).arg(preview.quality);
}
}

namespace {
// How many of the seams had their overlap taken out, and the pairs joined as they are.
QString OverlapFact(const JoinPlan& plan)
{
    if (plan.seams.isEmpty())
        return {};
    qsizetype trimmed = 0;
    QStringList untrimmed;
    for (qsizetype i = 0; i < plan.seams.size(); ++i) {
        if (plan.seams.at(i).trimmed())
            ++trimmed;
        else
            untrimmed << FileNameOf(plan.inputs.at(i).path) + QStringLiteral(" + ") + FileNameOf(plan.inputs.at(i + 1).path);
    }
    QString fact = QStringLiteral(", %1 of %2 overlaps removed").arg(trimmed).arg(plan.seams.size());
    if (!untrimmed.isEmpty())
        fact += QStringLiteral(" (none found: ") + untrimmed.join(QStringLiteral(", ")) + QLatin1Char(')');
    return fact;
}
}

QString PreviewFacts(const PreviewPicture& preview)
{
    if (!preview.plan || preview.joinedSize.isEmpty())
        return {};
    const qsizetype pages = preview.plan->pages.size();
    return QStringLiteral("%1 x %2 pixels%3, %4, about %5")
               .arg(preview.joinedSize.width())
               .arg(preview.joinedSize.height())
               .arg(pages > 1 ? QStringLiteral(" in %1 pages").arg(pages) : QString())
               .arg(QualityFact(preview), SizeText(preview.estimatedBytes))
        + OverlapFact(*preview.plan) + LosslessFact(preview);
}

namespace {
QString NamesOf(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    return names.join(QStringLiteral(", "));
}
}

QString UnreadableNote(const PreviewPicture& preview)
{
    QStringList notes;
    if (!preview.unreadable.isEmpty())
        notes << QStringLiteral("Cannot be read: ") + NamesOf(preview.unreadable);
    if (!preview.overBound.isEmpty())
        notes << QStringLiteral("Cannot be previewed: ") + NamesOf(preview.overBound);
    return notes.join(QStringLiteral(". "));
}

namespace {
// The captions as the tool writes them: each band drawn at the joined picture's size from the
// caption's font file, as the tool draws it, and scaled down with the pictures.
void DrawCaptions(QPainter& painter, const JoinPlan& plan, qreal scale)
{
    const QColor ink = QColor::fromString(plan.captionColour);
    const QColor background = QColor::fromString(plan.background);
    for (const PlannedCaption& caption : plan.captions) {
        const QRectF drawn = DrawnPlace(caption.band, scale);
        if (drawn.toRect().isEmpty())
            continue;
        // Averaged down first: the painter's own scaling samples, and thin strokes would break up.
        const QImage band = DrawnCaptionBand(caption.text, caption.band.size(), plan.options.layout.captionSize,
                                             caption.fontPath, ink, background);
        painter.drawImage(drawn, band.scaled(drawn.toRect().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}
}

namespace {
// A dashed line across the picture where each page begins, at its even place: the job moves it to
// the quiet line near there, which only the pictures' full pixels tell.
void DrawPageCuts(QPainter& painter, const JoinPlan& plan, qreal scale, QSize drawn)
{
    const bool stacked = plan.options.orientation == Orientation::Vertical;
    // Sharp, one pixel wide: a line smoothed over two rows would fade into the pictures.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(kPageCutColour, 0, Qt::DashLine));
    for (qsizetype page = 1; page < plan.pages.size(); ++page) {
        const QRect rect = plan.pages.at(page).rect;
        const int at = qRound((stacked ? rect.top() : rect.left()) * scale);
        if (stacked)
            painter.drawLine(0, at, drawn.width() - 1, at);
        else
            painter.drawLine(at, 0, at, drawn.height() - 1);
    }
}
}

QImage ComposePreview(const JoinPlan& plan, const QList<QImage>& thumbnails, QSize area)
{
    const qreal scale = ScaleToFit(plan.joinedSize, area);
    if (scale <= 0)
        return {};
    const QSize size = QSize(qRound(plan.joinedSize.width() * scale), qRound(plan.joinedSize.height() * scale))
                           .expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromString(plan.background));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < plan.inputs.size(); ++i) {
        const QRectF drawn = DrawnPlace(plan.places.at(i), scale);
        if (drawn.isEmpty())
            continue;
        const QImage& thumbnail = thumbnails.value(i);
        if (!thumbnail.isNull())
            painter.drawImage(drawn, thumbnail, CropIn(plan.inputs.at(i), thumbnail));
        else if (drawn.width() < kSmallestDrawnSide || drawn.height() < kSmallestDrawnSide)
            painter.fillRect(drawn, kSmallPlaceTint);
        else
            DrawUnreadable(painter, drawn);
    }
    DrawCaptions(painter, plan, scale);
    DrawPageCuts(painter, plan, scale, size);
    MarkTrimmedSeams(painter, plan, scale);
    return image;
}

PreviewPicture BuildPreview(const JoinRequest& request, const JoinEnvironment& environment, ThumbnailCache& cache,
                            QSize area, QThreadPool& threads, const StopToken& stop, PictureSamples* samples,
                            SeamCache* seams)
{
    PreviewPicture preview;
    PlanningPorts ports;
    ports.planRefusedJoins = true;
    ports.stop = &stop;
    ports.seams = seams;
    const PlannedJoin planned = PlanRequest(request, environment, ports);
    if (planned.refusal)
        preview.refusal = planned.refusal->message;
    if (!planned.plan)
        return preview;
    const JoinPlan& plan = *planned.plan;
    preview.plan = plan;
    preview.joinedSize = plan.joinedSize;
    preview.quality = plan.quality;
    const QList<Thumbnail> thumbnails = ThumbnailsOf(plan, cache, area, threads, stop);
    const qreal scale = ScaleToFit(plan.joinedSize, area);
    for (qsizetype i = 0; i < plan.inputs.size(); ++i) {
        const QRectF drawn = DrawnPlace(plan.places.at(i), scale);
        const bool tooSmallToShow = drawn.width() < kSmallestDrawnSide || drawn.height() < kSmallestDrawnSide;
        const Thumbnail& thumbnail = thumbnails.at(i);
        if (thumbnail.status == DecodedPicture::Status::OverBound)
            preview.overBound << plan.inputs.at(i).path;
        else if (!plan.inputs.at(i).storedSize.isValid() || (thumbnail.image.isNull() && !tooSmallToShow))
            preview.unreadable << plan.inputs.at(i).path;
    }
    preview.unreadable.removeDuplicates();
    preview.overBound.removeDuplicates();
    preview.image = ComposePreview(plan, ImagesOf(thumbnails), area);
    // A preview that goes waits for no estimate.
    if (stop.requested())
        return preview;
    const SizeEstimate estimate = samples ? EstimateJoinedFile(plan, threads, *samples) : EstimateJoinedFile(plan, threads);
    preview.estimatedBytes = estimate.bytes;
    preview.quality = estimate.quality;
    cache.keepOnly(request.files);
    return preview;
}

} // namespace tessaline
