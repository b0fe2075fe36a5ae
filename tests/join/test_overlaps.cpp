// Qt
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>

// Local
#include "join/joinplan.h"
#include "join/overlapfinder.h"
#include "support/joinrig.h"
#include "support/picturecompare.h"
#include "support/screenshotpictures.h"

using namespace tessaline;
// MEASURE
namespace {
constexpr int kWidth = 540;
constexpr int kHeader = 64;
constexpr int kCaptureHeight = 960;
// JPEG at quality 90 keeps the drawn page within this of itself (root mean square, 0 to 1).
constexpr double kJpegRmse = 0.03;

QImage Transposed(const QImage& image)
{
    return image.transformed(QTransform(0, 1, 1, 0, 0, 0));
}

// The pictures as the join keeps them, one after the other along the orientation.
QImage Assembled(const QStringList& files, const QList<std::optional<QRect>>& crops, Orientation orientation)
{
    QList<QImage> kept;
    QSize size(0, 0);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QImage picture = QImage(files.at(i)).convertToFormat(QImage::Format_RGB32);
        kept << picture.copy(crops.at(i).value_or(picture.rect()));
        size = orientation == Orientation::Vertical
            ? QSize(std::max(size.width(), kept.last().width()), size.height() + kept.last().height())
            : QSize(size.width() + kept.last().width(), std::max(size.height(), kept.last().height()));
    }
    QImage joined(size, QImage::Format_RGB32);
    joined.fill(Qt::white);
    QPainter painter(&joined);
    QPoint at(0, 0);
    for (const QImage& picture : std::as_const(kept)) {
        painter.drawImage(at, picture);
        at += orientation == Orientation::Vertical ? QPoint(0, picture.height()) : QPoint(picture.width(), 0);
    }
    return joined;
}

QList<MeasuredInput> Measured(const QStringList& files)
{
    QList<MeasuredInput> inputs;
    for (const QString& file : files)
        inputs << MeasureInput(file);
    return inputs;
}

// Captures of one page, the scroll steps apart, written as format into folder; side by side the
// pictures are the same captures turned into columns.
QStringList WrittenCaptures(const ScrolledCaptures& scrolled, Orientation orientation, const QString& folder,
                            const char* format)
{
    QList<QImage> captures = scrolled.captures;
    if (orientation == Orientation::Horizontal) {
        for (QImage& capture : captures)
            capture = Transposed(capture);
    }
    return SaveCaptures(captures, folder, format, 90);
}

QImage Along(const QImage& whole, Orientation orientation)
{
    return (orientation == Orientation::Vertical ? whole : Transposed(whole)).convertToFormat(QImage::Format_RGB32);
}
}

// Overlapping screenshots joined with their overlaps taken once give the page as it was before it
// was scrolled, with its fixed header once; pictures that do not overlap are joined as they are.
class TestOverlaps : public QObject
{
    Q_OBJECT

private slots:
    void trimmedJoinIsTheUnscrolledPage_data();
    void trimmedJoinIsTheUnscrolledPage();
    void unrelatedPairsJoinedAsTheyAre_data();
    void unrelatedPairsJoinedAsTheyAre();
    void jobWritesTheUnscrolledPage_data();
    void jobWritesTheUnscrolledPage();
    void trimmedPagesInPngAreTheUnscrolledPage();
};

void TestOverlaps::trimmedJoinIsTheUnscrolledPage_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<Orientation>("orientation");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("footer");
    // Steps off JPEG's 8-pixel blocks, a small overlap and a large one.
    const QList<int> steps{400, 333, 517, 830};
    QTest::newRow("png stacked") << QByteArray("png") << Orientation::Vertical << steps << 0;
    QTest::newRow("png side by side") << QByteArray("png") << Orientation::Horizontal << steps << 0;
    QTest::newRow("jpeg stacked") << QByteArray("jpeg") << Orientation::Vertical << steps << 0;
    QTest::newRow("jpeg side by side") << QByteArray("jpeg") << Orientation::Horizontal << steps << 0;
    QTest::newRow("jpeg steps on the blocks") << QByteArray("jpeg") << Orientation::Vertical << QList<int>{512, 256, 640} << 0;
    // A footer (a bar of buttons) kept once, at the end; an overlap nearly the whole capture.
    QTest::newRow("png with a footer") << QByteArray("png") << Orientation::Vertical << QList<int>{300, 40, 500} << 72;
    QTest::newRow("jpeg with a footer") << QByteArray("jpeg") << Orientation::Vertical << QList<int>{300, 40, 500} << 72;
}

void TestOverlaps::trimmedJoinIsTheUnscrolledPage()
{
    QFETCH(QByteArray, format);
    QFETCH(Orientation, orientation);
    QFETCH(QList<int>, steps);
    QFETCH(int, footer);
    QTemporaryDir folder;
    const ScrolledCaptures scrolled = CaptureScrolled(DrawnPage(kWidth, 4000), kHeader, kCaptureHeight, steps, footer);
    const QStringList files = WrittenCaptures(scrolled, orientation, folder.path(), format.constData());

    const OverlapTrims trims = FindOverlaps(Measured(files), orientation, nullptr);

    QCOMPARE(trims.seams.size(), files.size() - 1);
    for (const SeamTrim& seam : trims.seams)
        QVERIFY(seam.trimmed());
    const QImage joined = Assembled(files, trims.crops, orientation);
    const QImage whole = Along(scrolled.whole, orientation);
    QCOMPARE(joined.size(), whole.size());
    if (format == "png")
        QCOMPARE(joined, whole);
    else
        QVERIFY2(RmseBetween(joined, whole) < kJpegRmse, qPrintable(QString::number(RmseBetween(joined, whole))));
}

void TestOverlaps::unrelatedPairsJoinedAsTheyAre_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("secondSeed");
    QTest::addColumn<int>("step");
    // The same header over another page; the same page scrolled past the end of the last capture;
    // an overlap shorter than any that counts.
    for (const char* format : {"png", "jpeg"}) {
        QTest::addRow("%s another page", format) << QByteArray(format) << 2 << 300;
        QTest::addRow("%s scrolled past", format) << QByteArray(format) << 1 << kCaptureHeight;
        QTest::addRow("%s overlap too short", format) << QByteArray(format) << 1 << kCaptureHeight - kHeader - kMinOverlapRows / 2;
    }
}

void TestOverlaps::unrelatedPairsJoinedAsTheyAre()
{
    QFETCH(QByteArray, format);
    QFETCH(int, secondSeed);
    QFETCH(int, step);
    QTemporaryDir folder;
    const QImage first = DrawnPage(kWidth, 3000, 1);
    const QImage second = DrawnPage(kWidth, 3000, secondSeed);
    QList<QImage> captures{CaptureScrolled(first, kHeader, kCaptureHeight, {}).captures.first(),
                           CaptureScrolled(second, kHeader, kCaptureHeight, {step}).captures.last()};
    const QStringList files = SaveCaptures(captures, folder.path(), format.constData(), 90);

    const OverlapTrims trims = FindOverlaps(Measured(files), Orientation::Vertical, nullptr);

    QCOMPARE(trims.seams.size(), 1);
    QVERIFY(!trims.seams.first().trimmed());
    QVERIFY(trims.crops == (QList<std::optional<QRect>>{std::nullopt, std::nullopt}));
}

void TestOverlaps::jobWritesTheUnscrolledPage_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << QByteArray("png");
    QTest::newRow("jpeg") << QByteArray("jpeg");
}

void TestOverlaps::jobWritesTheUnscrolledPage()
{
    QFETCH(QByteArray, format);
    QTemporaryDir pictures;
    QTemporaryDir output;
    const ScrolledCaptures scrolled = CaptureScrolled(DrawnPage(kWidth, 3000), kHeader, kCaptureHeight, {420, 555});
    JoinRig rig(output.path());
    rig.files = SaveCaptures(scrolled.captures, pictures.path(), format.constData(), 90);
    rig.options.orientation = Orientation::Vertical;
    rig.options.qualityMode = QualityMode::SmartDetect;
    rig.options.trimOverlap = true;

    QVERIFY(rig.run());

    QCOMPARE(rig.outcome->status, JoinOutcome::Status::Done);
    const JoinPlan& plan = *rig.lastPlan();
    QCOMPARE(plan.joinedSize, scrolled.whole.size());
    QCOMPARE(plan.engine, JoinEngineKind::ImageTool);
    QCOMPARE(plan.losslessRefusal, format == "jpeg" ? QStringLiteral("overlaps are trimmed") : plan.losslessRefusal);
    const QImage written(rig.lastOutputPath());
    QCOMPARE(written.size(), scrolled.whole.size());
    QVERIFY(RmseBetween(written.convertToFormat(QImage::Format_RGB32), scrolled.whole) < kJpegRmse);
}

// Trimmed, cut into pages and saved as PNG: the pages, one after the other, are the unscrolled page
// pixel for pixel, each cut within the join and every page named for the format.
void TestOverlaps::trimmedPagesInPngAreTheUnscrolledPage()
{
    QTemporaryDir pictures;
    QTemporaryDir output;
    const ScrolledCaptures scrolled = CaptureScrolled(DrawnPage(kWidth, 3000), kHeader, kCaptureHeight, {420, 555});
    JoinRig rig(output.path());
    rig.files = SaveCaptures(scrolled.captures, pictures.path(), "png", 90);
    rig.options.orientation = Orientation::Vertical;
    rig.options.format = OutputFormat::Png;
    rig.options.trimOverlap = true;
    rig.options.pages = {PageSplit::Count, 3};

    QVERIFY(rig.run());

    QCOMPARE(rig.outcome->status, JoinOutcome::Status::Done);
    QCOMPARE(rig.outcome->pagePaths.size(), 3);
    QImage joined(scrolled.whole.size(), QImage::Format_RGB32);
    joined.fill(Qt::black);
    QPainter painter(&joined);
    for (const PlannedPage& page : rig.lastPlan()->pages) {
        QVERIFY2(page.outputPath.endsWith(QStringLiteral(".png")), qPrintable(page.outputPath));
        const QImage written(page.outputPath);
        QCOMPARE(written.size(), page.rect.size());
        painter.drawImage(page.rect.topLeft(), written.convertToFormat(QImage::Format_RGB32));
    }
    painter.end();
    QCOMPARE(joined, scrolled.whole.convertToFormat(QImage::Format_RGB32));
}

QTEST_MAIN(TestOverlaps)
#include "test_overlaps.moc"
