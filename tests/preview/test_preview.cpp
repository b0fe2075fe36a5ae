// Qt
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

// C++
#include <cmath>
#include <memory>

// POSIX
#include <sys/stat.h>

// Local
#include "common/stoptoken.h"
#include "join/joinrefusals.h"
#include "join/pendingoutput.h"
#include "preview/livepreview.h"
#include "preview/previewpicture.h"
#include "preview/thumbnailcache.h"
#include "support/craftedpictures.h"
#include "support/enginefixtures.h"
#include "support/joinrig.h"
#include "support/photopictures.h"
#include "support/picturecompare.h"
#include "support/qualitypictures.h"
#include "support/screenshotpictures.h"
#include "support/testpictures.h"

using namespace tessaline;

Q_DECLARE_METATYPE(tessaline::OutputFormat)

namespace {
const QSize kArea(600, 180);

PreviewPicture PreviewOf(const JoinRequest& request, const JoinEnvironment& environment, ThumbnailCache& cache)
{
    const StopToken going;
    return BuildPreview(request, environment, cache, kArea, *QThreadPool::globalInstance(), going);
}

double PsnrOf(const QImage& a, const QImage& b)
{
    const double rmse = RmseBetween(a, b);
    return rmse <= 0 ? 100 : 20 * std::log10(1 / rmse);
}

QString MakeColourJpeg(const QString& path, QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "JPEG", 95))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A PNG whose header is whole but whose picture data is damaged: it measures, and does not decode.
QString MakeDamagedPng(const QString& path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const qsizetype data = bytes.indexOf("IDAT") + 4;
    for (qsizetype i = data; i < data + 8; ++i)
        bytes[i] = char(~bytes.at(i));
    return WriteTestFile(path, bytes);
}

QColor CentreOf(const QImage& image, QRectF fraction)
{
    const QPointF centre = fraction.center();
    return image.pixelColor(int(centre.x() * image.width()), int(centre.y() * image.height()));
}

// A screenshot of text: flat, so that it compresses far better than any photograph.
QString MakeScreenshotPng(const QString& path)
{
    QImage image(QSize(90, 50), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 5; y < 50; y += 10)
        painter.fillRect(5, y, 60, 3, Qt::black);
    painter.end();
    if (!image.save(path, "PNG"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
}
}

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    // The preview is the joined picture the tool writes, small: mixed sizes, a picture turned by its
    // EXIF orientation, side by side and stacked, full size and reduced.
    void previewLooksLikeTheJoin_data()
    {
        QTest::addColumn<Orientation>("orientation");
        QTest::addColumn<int>("reducePercent"); // 0: full size
        QTest::addColumn<bool>("laidOut");
        QTest::addColumn<CaptionKind>("captions");
        QTest::addColumn<QString>("firstName");
        const QString a = QStringLiteral("a.jpg");
        QTest::newRow("side by side") << Orientation::Horizontal << 0 << false << CaptionKind::None << a;
        QTest::newRow("stacked, reduced") << Orientation::Vertical << 50 << false << CaptionKind::None << a;
        QTest::newRow("side by side, matched, centred, spaced") << Orientation::Horizontal << 0 << true << CaptionKind::None << a;
        QTest::newRow("names under the pictures, laid out") << Orientation::Horizontal << 0 << true << CaptionKind::Name << a;
        QTest::newRow("numbers under the pictures, stacked") << Orientation::Vertical << 0 << false << CaptionKind::Number << a;
        QTest::newRow("a name of three scripts") << Orientation::Vertical << 0 << false << CaptionKind::Stem
                                                 << QStringLiteral("Zoë Юрий 東京.jpg");
    }
    void previewLooksLikeTheJoin()
    {
        QFETCH(Orientation, orientation);
        QFETCH(int, reducePercent);
        QFETCH(bool, laidOut);
        QFETCH(CaptionKind, captions);
        QFETCH(QString, firstName);
        QTemporaryDir folder;
        JoinRig rig(folder.path());
        rig.files = {MakePhotoJpeg(folder.filePath(firstName), QSize(640, 480)),
                     MakeOrientedJpeg(folder.filePath(QStringLiteral("turned.jpg")), QSize(400, 240), 6),
                     MakePhotoJpeg(folder.filePath(QStringLiteral("b.jpg")), QSize(300, 520))};
        rig.options.orientation = orientation;
        rig.options.reduce = reducePercent > 0;
        rig.options.reducePercent = reducePercent;
        rig.options.fixedQuality = 95;
        if (laidOut)
            rig.options.layout = {SizeMatching::Match, Alignment::Center, QStringLiteral("#3060a0"), 20, 10, 0};
        rig.options.layout.captions = captions;
        rig.options.layout.captionSize = 60;
        ThumbnailCache cache;
        const PreviewPicture preview = PreviewOf({rig.files, rig.options}, rig.environment, cache);
        const std::optional<JoinOutcome> outcome = rig.run();
        QVERIFY(outcome && outcome->status == JoinOutcome::Status::Done);

        const QImage joined(outcome->outputPath);
        QCOMPARE(preview.joinedSize, joined.size());
        QCOMPARE(preview.quality, 95);
        QVERIFY(preview.refusal.isEmpty() && preview.unreadable.isEmpty());
        QVERIFY(preview.image.width() == kArea.width() || preview.image.height() == kArea.height());
        const QImage scaled = joined.scaled(preview.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_RGB32);
        const double psnr = PsnrOf(scaled, preview.image);
        QVERIFY2(psnr >= 30, qPrintable(QStringLiteral("PSNR %1 dB").arg(psnr)));
        // The file size estimate is near what the tool wrote, caption bands and all.
        const double ratio = double(preview.estimatedBytes) / QFileInfo(outcome->outputPath).size();
        QVERIFY2(ratio > 0.85 && ratio < 1.15, qPrintable(QStringLiteral("estimate over written: %1").arg(ratio)));
    }

    // A picture of a low quality laid off the joined picture's block grid brings the edges of its
    // own blocks inside the new ones, which take far more bytes at a high quality: the estimate
    // grows with the file written, though the pixels grow by a hundredth.
    void estimateFollowsTheBlockGrid()
    {
        QTemporaryDir folder;
        const QString lowQuality = MakePhotoJpeg(folder.filePath(QStringLiteral("low.jpg")), QSize(640, 480), 30);
        const auto written = [&](int firstWidth) {
            JoinRig rig(folder.path());
            rig.files = {MakePhotoJpeg(folder.filePath(QStringLiteral("first%1.jpg").arg(firstWidth)), QSize(firstWidth, 480)),
                         lowQuality};
            rig.options.lossless = LosslessMode::Never;
            rig.options.fixedQuality = 95;
            ThumbnailCache cache;
            const PreviewPicture preview = PreviewOf({rig.files, rig.options}, rig.environment, cache);
            const std::optional<JoinOutcome> outcome = rig.run();
            return std::pair{double(QFileInfo(outcome->outputPath).size()), double(preview.estimatedBytes)};
        };
        const auto [onGridWritten, onGridEstimated] = written(640);
        const auto [offGridWritten, offGridEstimated] = written(644);
        QVERIFY2(offGridWritten > 1.1 * onGridWritten, "the fixture shows no cost of the grid");
        QVERIFY2(offGridEstimated > 1.1 * onGridEstimated,
                 qPrintable(QStringLiteral("estimated %1 on the grid, %2 off it").arg(onGridEstimated).arg(offGridEstimated)));
    }

    // Overlapping screenshots: the preview draws the join without the overlaps, as the tool writes
    // it, marks each seam where one was taken out at the picture's edges, and counts them.
    void trimmedPreviewLooksLikeTheJoin()
    {
        QTemporaryDir folder;
        JoinRig rig(folder.path());
        const ScrolledCaptures scrolled = CaptureScrolled(DrawnPage(400, 2000), 40, 600, {350, 300});
        rig.files = SaveCaptures(scrolled.captures, folder.path(), "png");
        rig.options.orientation = Orientation::Vertical;
        rig.options.fixedQuality = 95;
        rig.options.trimOverlap = true;
        ThumbnailCache cache;
        SeamCache seams;
        const StopToken going;
        const QSize area(180, 600);
        const PreviewPicture preview =
            BuildPreview({rig.files, rig.options}, rig.environment, cache, area, *QThreadPool::globalInstance(), going, nullptr, &seams);
        const std::optional<JoinOutcome> outcome = rig.run();
        QVERIFY(outcome && outcome->status == JoinOutcome::Status::Done);

        const QImage joined(outcome->outputPath);
        QCOMPARE(preview.joinedSize, scrolled.whole.size());
        QCOMPARE(joined.size(), scrolled.whole.size());
        QVERIFY2(PreviewFacts(preview).contains(QStringLiteral(", 2 of 2 overlaps removed")), qPrintable(PreviewFacts(preview)));
        const QImage scaled = joined.scaled(preview.image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_RGB32);
        const double psnr = PsnrOf(scaled, preview.image);
        QVERIFY2(psnr >= 25, qPrintable(QStringLiteral("PSNR %1 dB").arg(psnr)));
        const qreal scale = qreal(preview.image.height()) / preview.joinedSize.height();
        const int seam = qRound(preview.plan->places.at(1).top() * scale);
        QCOMPARE(preview.image.pixelColor(1, seam), QColor(0xd0, 0x20, 0x80));
        // The estimate counts what each crop keeps, not the whole picture squeezed into it (80 % over
        // here), from rows spread down each screenshot, not its header alone (45 % over).
        const double written = double(QFileInfo(outcome->outputPath).size());
        QVERIFY2(std::abs(double(preview.estimatedBytes) - written) / written <= 0.15,
                 qPrintable(QStringLiteral("estimated %1, written %2").arg(preview.estimatedBytes).arg(written)));
    }

    // Smart-Detect reads a quality from JPEG quantisation tables alone: pictures without them keep
    // the fixed quality, and the facts say why. The job writes the quality the preview shows.
    void smartDetectReadsOnlyJpegTables_data()
    {
        QTest::addColumn<QStringList>("kinds"); // "jpeg<quality>", "png" or "bare" (a JPEG without tables)
        QTest::addColumn<int>("quality");
        QTest::addColumn<QString>("said");
        QTest::newRow("JPEGs only: the highest") << QStringList{"jpeg70", "jpeg90"} << 90 << "quality 90";
        QTest::newRow("PNG screenshots only") << QStringList{"png", "png"} << 85
                                              << "quality 85: no JPEG among the pictures";
        QTest::newRow("mixed: the JPEG's, lower than the fixed") << QStringList{"png", "jpeg60", "png"} << 60 << "quality 60";
        QTest::newRow("a JPEG without tables") << QStringList{"bare", "png"} << 85
                                               << "quality 85: no JPEG among the pictures holds quantisation tables";
    }
    void smartDetectReadsOnlyJpegTables()
    {
        QFETCH(QStringList, kinds);
        QFETCH(int, quality);
        QFETCH(QString, said);
        QTemporaryDir folder;
        JoinRig rig(folder.path());
        rig.options.qualityMode = QualityMode::SmartDetect;
        rig.options.fixedQuality = 85;
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const QString kind = kinds.at(i);
            const QString path = folder.filePath(QStringLiteral("%1-%2").arg(i).arg(kind));
            if (kind == QLatin1String("png"))
                rig.files << MakeScreenshotPng(path + QStringLiteral(".png"));
            else if (kind == QLatin1String("bare"))
                rig.files << CopyWithoutQuantTables(MakeJpeg(path + QStringLiteral("-tables.jpg"), QSize(90, 50), 95),
                                                    path + QStringLiteral(".jpg"));
            else
                rig.files << MakeJpeg(path + QStringLiteral(".jpg"), QSize(90, 50), kind.mid(4).toInt());
        }
        ThumbnailCache cache;
        const PreviewPicture preview = PreviewOf({rig.files, rig.options}, rig.environment, cache);
        QCOMPARE(preview.quality, quality);
        // Between the size and the estimate of the file's size.
        QCOMPARE(PreviewFacts(preview).section(QStringLiteral(", "), 1).section(QStringLiteral(", about "), 0, 0), said);
        // The tool cannot decode a JPEG without tables: only whole pictures are joined.
        if (kinds.contains(QStringLiteral("bare")))
            return;
        const std::optional<JoinOutcome> outcome = rig.run();
        QVERIFY(outcome && outcome->status == JoinOutcome::Status::Done);
        QCOMPARE(ToolQualityOf(outcome->outputPath), quality);
    }

    // With a size limit the facts show it and the quality the estimate leads to, near the one the
    // tool's search then writes.
    void sizeLimitShowsTheQualityItLeadsTo()
    {
        QTemporaryDir folder;
        JoinRig rig(folder.path());
        rig.files = {MakePhotoJpeg(folder.filePath(QStringLiteral("a.jpg")), QSize(640, 480)),
                     MakePhotoJpeg(folder.filePath(QStringLiteral("b.jpg")), QSize(480, 640))};
        rig.options.fixedQuality = 60;
        const std::optional<JoinOutcome> atSixty = rig.run();
        QVERIFY(atSixty && atSixty->status == JoinOutcome::Status::Done);
        rig.options.fixedQuality = 90;
        rig.options.maxBytes = QFileInfo(atSixty->outputPath).size();
        QVERIFY(QFile::remove(atSixty->outputPath));

        ThumbnailCache cache;
        const PreviewPicture preview = PreviewOf({rig.files, rig.options}, rig.environment, cache);
        QVERIFY2(PreviewFacts(preview).contains(QStringLiteral(", at most %1 KB: quality about %2, about ")
                                                    .arg((rig.options.maxBytes + 500) / 1000)
                                                    .arg(preview.quality)),
                 qPrintable(PreviewFacts(preview)));
        const std::optional<JoinOutcome> limited = rig.run();
        QVERIFY(limited && limited->status == JoinOutcome::Status::Done);
        QVERIFY2(std::abs(preview.quality - *limited->limitedQuality) <= 5,
                 qPrintable(QStringLiteral("estimated %1, written %2").arg(preview.quality).arg(*limited->limitedQuality)));
    }

    // The facts name a format other than JPEG, and the estimate follows the format written, for
    // photographs and a screenshot alike.
    void factsAndEstimateFollowTheFormat_data()
    {
        QTest::addColumn<OutputFormat>("format");
        QTest::addColumn<QString>("fact");
        QTest::newRow("JPEG") << OutputFormat::Jpeg << ", quality 85, about ";
        QTest::newRow("PNG") << OutputFormat::Png << ", PNG, about ";
        QTest::newRow("WebP") << OutputFormat::WebP << ", WebP quality 85, about ";
        QTest::newRow("lossless WebP") << OutputFormat::WebPLossless << ", lossless WebP, about ";
    }
    void factsAndEstimateFollowTheFormat()
    {
        QFETCH(OutputFormat, format);
        QFETCH(QString, fact);
        QTemporaryDir folder;
        JoinRig rig(folder.path());
        rig.files = {MakePhotoJpeg(folder.filePath(QStringLiteral("a.jpg")), QSize(640, 480)),
                     MakeScreenshotPng(folder.filePath(QStringLiteral("shot.png"))),
                     MakePhotoJpeg(folder.filePath(QStringLiteral("b.jpg")), QSize(480, 640))};
        rig.options.format = format;
        rig.options.layout.spacing = 8;
        ThumbnailCache cache;
        const PreviewPicture preview = PreviewOf({rig.files, rig.options}, rig.environment, cache);
        QVERIFY2(PreviewFacts(preview).contains(fact), qPrintable(PreviewFacts(preview)));
        const std::optional<JoinOutcome> outcome = rig.run();
        QVERIFY(outcome && outcome->status == JoinOutcome::Status::Done);
        const double written = double(QFileInfo(outcome->outputPath).size());
        const double error = std::abs(double(preview.estimatedBytes) - written) / written;
        QVERIFY2(error <= 0.25, qPrintable(QStringLiteral("estimated %1, written %2").arg(preview.estimatedBytes).arg(written)));
    }

    // A join cut into pages: the facts tell their count, and a dashed line marks where each page
    // after the first begins, across the whole picture.
    void pagesAreCountedAndMarked()
    {
        QTemporaryDir folder;
        const QString shot = MakeScreenshotPng(folder.filePath(QStringLiteral("shot.png")));
        JoinOptions options;
        options.outputFolder = folder.path();
        options.orientation = Orientation::Vertical;
        options.pages = {PageSplit::Count, 3};
        ThumbnailCache cache;
        const PreviewPicture preview = PreviewOf({{shot, shot, shot}, options}, JoinEnvironmentIn(folder.path()), cache);
        QVERIFY2(PreviewFacts(preview).startsWith(QStringLiteral("90 x 150 pixels in 3 pages, ")), qPrintable(PreviewFacts(preview)));
        const QImage& image = preview.image;
        for (const PlannedPage& page : preview.plan->pages.mid(1)) {
            const int row = qRound(page.rect.top() * double(image.height()) / 150.0);
            int marked = 0;
            for (int x = 0; x < image.width(); ++x)
                marked += image.pixelColor(x, row) == QColor(0xff, 0x00, 0xff) ? 1 : 0;
            QVERIFY2(marked > image.width() / 3, qPrintable(QStringLiteral("row %1: %2 marked").arg(row).arg(marked)));
        }
    }

    // A thumbnail is decoded once, and again when its file changes.
    void changedFileIsDecodedAgain()
    {
        QTemporaryDir folder;
        const QString path = MakeColourJpeg(folder.filePath(QStringLiteral("p.jpg")), QSize(200, 100), Qt::red);
        ThumbnailCache cache;
        JoinRequest request{{path}, {}};
        request.options.outputFolder = folder.path();
        const JoinEnvironment environment = JoinEnvironmentIn(folder.path());
        QVERIFY(Near(CentreOf(PreviewOf(request, environment, cache).image, {0, 0, 1, 1}), Qt::red));
        PreviewOf(request, environment, cache);
        QCOMPARE(cache.decodes(), 1);

        MakeColourJpeg(path, QSize(200, 100), Qt::blue);
        QVERIFY(Near(CentreOf(PreviewOf(request, environment, cache).image, {0, 0, 1, 1}), Qt::blue));
        QCOMPARE(cache.decodes(), 2);
    }

    // A listed file without a picture to show is a marked empty place where it has a place, and
    // is named either way.
    // Another user swaps a listed file for a named pipe right after the preview measured it: the
    // thumbnail is read only through a descriptor opened without blocking and checked, so the
    // preview shows the place as unreadable, builds again, and goes at once.
    void aFileSwappedForAPipeAfterMeasuringIsNeverReadByName()
    {
        QTemporaryDir folder;
        QTemporaryDir side;
        const QString pipe = side.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QStringList files{MakePhotoJpeg(folder.filePath(QStringLiteral("a.jpg")), QSize(320, 240)),
                                MakePhotoJpeg(folder.filePath(QStringLiteral("b.jpg")), QSize(320, 240))};
        JoinEnvironment environment = JoinEnvironmentIn(folder.path());
        bool swapped = false;
        // Asked once the files are measured, before any thumbnail is read.
        environment.machineCapacity = [&](const QString&) {
            if (!swapped)
                swapped = QProcess::execute(QStringLiteral("mv"), {pipe, files.at(1)}) == 0;
            return MachineCapacity{1LL << 40, 1LL << 40};
        };
        JoinOptions options;
        options.outputFolder = folder.path();
        auto preview = std::make_unique<LivePreview>(environment, [&] { return JoinRequest{files, options}; });
        QSignalSpy built(preview.get(), &LivePreview::built);
        preview->refresh();
        QVERIFY(built.wait(20000));
        QVERIFY(swapped);
        QCOMPARE(preview->picture().unreadable, files.mid(1));
        QVERIFY(!preview->picture().image.isNull());
        // Still live: the next build sees the pipe and refuses it before reading anything.
        preview->refresh();
        QVERIFY(built.wait(20000));
        QVERIFY2(preview->picture().refusal.contains(files.at(1)), qPrintable(preview->picture().refusal));
        preview.reset();
    }

    // Tiny files whose headers claim gigabytes or thousands of scans are named as pictures that
    // cannot be previewed; the files that can still show, and the memory stays bounded.
    void picturesOverTheBoundsAreNamedNotDecoded()
    {
        QTemporaryDir folder;
        const QStringList files{
            MakeColourJpeg(folder.filePath(QStringLiteral("plain.jpg")), QSize(900, 900), Qt::green),
            WriteTestFile(folder.filePath(QStringLiteral("huge.jpg")), ProgressiveJpegClaiming(QSize(32000, 32000))),
            WriteTestFile(folder.filePath(QStringLiteral("scans.jpg")), JpegOfScans(QSize(1024, 1024), 3000))};
        JoinOptions options;
        options.outputFolder = folder.path();
        options.orientation = Orientation::Vertical;
        ThumbnailCache cache;
        const PreviewPicture preview = PreviewOf({files, options}, JoinEnvironmentIn(folder.path()), cache);
        QCOMPARE(preview.overBound, files.mid(1));
        QCOMPARE(preview.unreadable, QStringList());
        QCOMPARE(UnreadableNote(preview), QStringLiteral("Cannot be previewed: huge.jpg, scans.jpg"));
        QVERIFY2(PeakResidentBytes() < qint64(1) << 30, qPrintable(QString::number(PeakResidentBytes() >> 20)));
    }

    // A hundred pictures in a row get places a few pixels wide: each is decoded that small (but
    // never below the floor), not to fit the whole preview.
    void thumbnailsAreDecodedAtTheSizeOfTheirPlace()
    {
        QTemporaryDir folder;
        const QString first = MakePhotoJpeg(folder.filePath(QStringLiteral("photo0.jpg")), QSize(640, 480));
        QStringList files{first};
        for (int i = 1; i < 100; ++i) {
            files << folder.filePath(QStringLiteral("photo%1.jpg").arg(i));
            QVERIFY(QFile::copy(first, files.last()));
        }
        JoinOptions options;
        options.outputFolder = folder.path();
        ThumbnailCache cache;
        const PreviewPicture preview = PreviewOf({files, options}, JoinEnvironmentIn(folder.path()), cache);
        QCOMPARE(preview.unreadable, QStringList());
        QCOMPARE(cache.decodes(), 100);
        QVERIFY2(cache.bytes() <= 100 * 32 * 32 * 4, qPrintable(QString::number(cache.bytes())));
    }

    // The cache lets go of the thumbnails used longest ago once it holds its bound of bytes.
    void theCacheIsBoundedByBytes()
    {
        QTemporaryDir folder;
        const QString first = MakePhotoJpeg(folder.filePath(QStringLiteral("big0.jpg")), QSize(2400, 1600));
        const MeasuredInput measured = MeasureInput(first);
        const StopToken going;
        ThumbnailCache cache;
        const int count = int(kThumbnailCacheBytes / (2400 * 1600 * 4)) + 4;
        for (int i = 0; i < count; ++i) {
            MeasuredInput input = measured;
            input.path = folder.filePath(QStringLiteral("big%1.jpg").arg(i));
            QVERIFY(i == 0 || QFile::copy(first, input.path));
            QVERIFY(!cache.thumbnail(input, QSize(2400, 1600), going).image.isNull());
            QVERIFY2(cache.bytes() <= kThumbnailCacheBytes, qPrintable(QString::number(cache.bytes())));
        }
        // The last one is kept, the first went.
        const int decodes = cache.decodes();
        MeasuredInput last = measured;
        last.path = folder.filePath(QStringLiteral("big%1.jpg").arg(count - 1));
        cache.thumbnail(last, QSize(2400, 1600), going);
        QCOMPARE(cache.decodes(), decodes);
        cache.thumbnail(measured, QSize(2400, 1600), going);
        QCOMPARE(cache.decodes(), decodes + 1);
    }

    void unreadableFilesAreMarkedAndNamed()
    {
        QTemporaryDir folder;
        const QStringList files{MakeColourJpeg(folder.filePath(QStringLiteral("good.jpg")), QSize(100, 100), Qt::red),
                                MakeDamagedPng(folder.filePath(QStringLiteral("damaged.png")), QSize(100, 100)),
                                WriteTestFile(folder.filePath(QStringLiteral("notes.jpg")), "no picture")};
        JoinRequest request{files, {}};
        request.options.outputFolder = folder.path();
        ThumbnailCache cache;
        const PreviewPicture preview = PreviewOf(request, JoinEnvironmentIn(folder.path()), cache);
        QCOMPARE(preview.unreadable, files.mid(1));
        QCOMPARE(UnreadableNote(preview), QStringLiteral("Cannot be read: damaged.png, notes.jpg"));
        QCOMPARE(preview.joinedSize, QSize(200, 100));
        QVERIFY(Near(CentreOf(preview.image, {0, 0, 0.5, 1}), Qt::red));
        // Off the cross that marks it.
        QVERIFY(Near(CentreOf(preview.image, {0.5, 0, 0.25, 1}), QColor(0xe0, 0xe0, 0xe0)));
        QCOMPARE(preview.refusal, NotPicturesRefusal({MeasureInput(files.at(2))}));
    }

    // What the job would refuse, the preview says before anything runs.
    void refusalIsKnownBeforeTheJoin_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("too wide") << "width";
        QTest::newRow("more than memory and disk") << "memory";
        QTest::newRow("no output folder") << "folder";
        QTest::newRow("every joined name taken") << "names";
    }
    void refusalIsKnownBeforeTheJoin()
    {
        QFETCH(QString, cause);
        QTemporaryDir folder;
        JoinEnvironment environment = JoinEnvironmentIn(folder.path());
        JoinRequest request;
        request.options.outputFolder = folder.path();
        QString expected;
        if (cause == QLatin1String("width")) {
            for (int i = 0; i < 3; ++i)
                request.files << MakeColourJpeg(folder.filePath(QStringLiteral("%1.jpg").arg(i)), QSize(30000, 2), Qt::red);
            expected = SizeRefusal(QSize(90000, 2));
        } else if (cause == QLatin1String("memory")) {
            request.files << MakeColourJpeg(folder.filePath(QStringLiteral("p.jpg")), QSize(100, 100), Qt::red);
            environment.machineCapacity = [](const QString&) { return MachineCapacity{1000, 1000}; };
            expected = MemoryRefusal(QSize(100, 100), {1000, 1000}, environment.temporaryFolder);
        } else if (cause == QLatin1String("names")) {
            request.files << MakeColourJpeg(folder.filePath(QStringLiteral("p.jpg")), QSize(100, 100), Qt::red);
            QString name = folder.filePath(QStringLiteral("joined.jpg"));
            for (int counter = 1; NameFitsFolder(name); ++counter) {
                WriteTestFile(name, "");
                name = NextOutputCandidate(name, counter);
            }
            expected = NoFreeNameRefusal(folder.path());
        } else {
            request.files << MakeColourJpeg(folder.filePath(QStringLiteral("p.jpg")), QSize(100, 100), Qt::red);
            request.options.outputFolder = folder.filePath(QStringLiteral("gone"));
            expected = kFolderDoesNotExist;
        }
        ThumbnailCache cache;
        const PreviewPicture preview = PreviewOf(request, environment, cache);
        QCOMPARE(preview.refusal, expected);
        JoinRig rig(request.options.outputFolder);
        rig.environment = environment;
        rig.files = request.files;
        rig.options = request.options;
        const std::optional<JoinOutcome> outcome = rig.run();
        QVERIFY(outcome);
        QCOMPARE(outcome->status, JoinOutcome::Status::Refused);
        QCOMPARE(outcome->message, expected);
    }
};

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
