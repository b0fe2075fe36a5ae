// Qt
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "common/guardedsteps.h"
#include "join/imagetool.h"
#include "join/joinplan.h"
#include "support/colourpictures.h"
#include "support/enginefixtures.h"
#include "support/joinrig.h"
#include "support/picturecompare.h"
#include "support/testpictures.h"

using namespace tessaline;

Q_DECLARE_METATYPE(tessaline::JoinLayout)

namespace {
// JPEG keeps a flat colour within a few steps; the edges of a picture ring a little further.
constexpr int kTolerance = 14;

// Compares red, green and blue each within kTolerance and ignores alpha; (210, 40, 25) is near
// (220, 30, 30) since no channel differs by more than 10.
bool Near(const QColor& actual, const QColor& expected)
{
    return std::abs(actual.red() - expected.red()) <= kTolerance && std::abs(actual.green() - expected.green()) <= kTolerance
        && std::abs(actual.blue() - expected.blue()) <= kTolerance;
}

QString ColourText(const QColor& colour)
{
    return colour.name();
}

// The fields are set by position, so the arguments must follow JoinLayout's member order; the
// caption kind and size default to none and the default size so most rows give six values.
JoinLayout LayoutOf(SizeMatching matching, Alignment alignment, const QString& background, int spacing, int border,
                    int columns, CaptionKind captions = CaptionKind::None, int captionSize = kDefaultCaptionSize)
{
    return JoinLayout{matching, alignment, background, spacing, border, columns, captions, captionSize};
}

// Each caption's text lies within its band, centred on it, with the background around it.
void CheckCaptions(const QImage& joined, const JoinPlan& plan, const QColor& background)
{
    // Caption i is checked against place i, so captions and places are expected in the same order,
    // one per picture.
    for (qsizetype i = 0; i < plan.captions.size(); ++i) {
        const QRect band = plan.captions[i].band;
        // A QRect's bottom is its last row, so one below it is the first row under the picture,
        // where the band must start, as wide as the picture.
        QCOMPARE(band.topLeft(), plan.places[i].bottomLeft() + QPoint(0, 1));
        QCOMPARE(band.width(), plan.places[i].width());
        const QRect ink = InkIn(joined, band, background);
        QVERIFY2(!ink.isEmpty(), qPrintable(QStringLiteral("caption %1 has no text").arg(i)));
        // The ink's centre may lie up to three pixels from the band's centre either way.
        QVERIFY2(std::abs(ink.center().x() - band.center().x()) <= 3,
                 qPrintable(QStringLiteral("caption %1 centred on %2, its band on %3").arg(i).arg(ink.center().x()).arg(band.center().x())));
        // Strict comparisons: the ink touches no edge of its band, leaving background on every
        // side.
        QVERIFY(ink.top() > band.top() && ink.bottom() < band.bottom());
        QVERIFY(ink.left() > band.left() && ink.right() < band.right());
    }
}
}

// An arranged join writes each picture where its plan says and the background everywhere else:
// in the gaps, in the border and beside pictures that are smaller than their row. Captions lie in
// bands of the background under their pictures, where the plan says.
class TestArrangedJoin : public QObject
{
    Q_OBJECT

private slots:
    void picturesAndFillWhereThePlanSays_data();
    void picturesAndFillWhereThePlanSays();
    void clearPartsShowTheBackground();
    void defaultsWriteWhatThePlainJoinWrote_data();
    void defaultsWriteWhatThePlainJoinWrote();
};

void TestArrangedJoin::picturesAndFillWhereThePlanSays_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("reducePercent"); // 0: full size
    QTest::addColumn<int>("maxSide");       // 0: none
    QTest::addColumn<JoinLayout>("layout");

    // Columns of 2 put the three pictures in two rows; the 6 is the spacing and the 4 the border.
    QTest::newRow("rows of two, same height, centred, spacing and border")
        << int(Orientation::Horizontal) << 0 << 0 << LayoutOf(SizeMatching::Match, Alignment::Center, "#336699", 6, 4, 2);
    QTest::newRow("stacked, sizes kept, at the end, 50 %")
        << int(Orientation::Vertical) << 50 << 0 << LayoutOf(SizeMatching::Keep, Alignment::End, "orange", 10, 8, 0);
    QTest::newRow("side by side, centred, white gaps only")
        << int(Orientation::Horizontal) << 0 << 0 << LayoutOf(SizeMatching::Keep, Alignment::Center, "white", 12, 0, 0);
    QTest::newRow("captions: names, plain otherwise")
        << int(Orientation::Horizontal) << 0 << 0
        << LayoutOf(SizeMatching::Keep, Alignment::Start, "white", 0, 0, 0, CaptionKind::Name, 12);
    QTest::newRow("captions: names without extension, rows of two, matched, centred, spacing, border")
        << int(Orientation::Horizontal) << 0 << 0
        << LayoutOf(SizeMatching::Match, Alignment::Center, "#336699", 6, 4, 2, CaptionKind::Stem, 16);
    QTest::newRow("captions: numbers, stacked, at the end, 50 %")
        << int(Orientation::Vertical) << 50 << 0
        << LayoutOf(SizeMatching::Keep, Alignment::End, "orange", 10, 8, 0, CaptionKind::Number, 10);
    // The only row with a longest side; 200 is passed as maxSide.
    QTest::newRow("captions: names, a longest side")
        << int(Orientation::Horizontal) << 0 << 200
        << LayoutOf(SizeMatching::Keep, Alignment::Center, "white", 4, 2, 0, CaptionKind::Name, 10);
}

void TestArrangedJoin::picturesAndFillWhereThePlanSays()
{
    QFETCH(int, orientation);
    QFETCH(int, reducePercent);
    QFETCH(int, maxSide);
    QFETCH(JoinLayout, layout);
    QTemporaryDir in;
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.options.orientation = Orientation(orientation);
    rig.options.reduce = reducePercent > 0;
    rig.options.reducePercent = reducePercent;
    rig.options.maxSide = maxSide;
    // The highest quality keeps flat colours within kTolerance of what was written.
    rig.options.fixedQuality = 100;
    rig.options.layout = layout;
    const QList<QColor> colours{QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 50, 220)};
    // The sizes differ in both width and height, so keeping sizes leaves fill beside the smaller
    // pictures in any orientation.
    const QList<QSize> sizes{{120, 80}, {60, 100}, {90, 90}};
    for (qsizetype i = 0; i < colours.size(); ++i)
        rig.files << MakeFlatJpeg(in.filePath(QStringLiteral("%1.jpg").arg(i)), sizes[i], colours[i]);

    const std::optional<JoinOutcome> outcome = rig.run();
    QCOMPARE(outcome->status, JoinOutcome::Status::Done);
    const JoinPlan& plan = *rig.lastPlan();
    // Reduced pictures are still decoded at a reduced JPEG scale.
    QCOMPARE(rig.commandLine().contains("-define jpeg:size="), reducePercent > 0);
    const QImage joined(outcome->outputPath);
    QCOMPARE(joined.size(), plan.joinedSize);
    for (qsizetype i = 0; i < colours.size(); ++i) {
        // The centre of each place is far from the edges where the picture rings.
        const QColor centre = joined.pixelColor(plan.places[i].center());
        QVERIFY2(Near(centre, colours[i]), qPrintable(QStringLiteral("picture %1 shows %2").arg(i).arg(ColourText(centre))));
    }
    const QColor background(layout.background);
    // No captions when the kind is none, otherwise one for each of the three pictures.
    QCOMPARE(plan.captions.size(), layout.captions == CaptionKind::None ? 0 : colours.size());
    CheckCaptions(joined, plan, background);
    // Places and caption bands together; every pixel outside them must be background.
    QList<QRect> drawn = plan.places;
    for (const PlannedCaption& caption : plan.captions)
        drawn << caption.band;
    int backgroundPixels = 0;
    for (int y = 0; y < joined.height(); ++y) {
        for (int x = 0; x < joined.width(); ++x) {
            bool nearPicture = false;
            for (const QRect& place : std::as_const(drawn))
                nearPicture = nearPicture || place.adjusted(-1, -1, 1, 1).contains(x, y);
            if (nearPicture)
                continue;
            ++backgroundPixels;
            QVERIFY2(Near(joined.pixelColor(x, y), background),
                     qPrintable(QStringLiteral("(%1, %2) shows %3").arg(x).arg(y).arg(ColourText(joined.pixelColor(x, y)))));
        }
    }
    // Each layout leaves some fill, in gaps, border or beside smaller pictures, so the loop above
    // checked at least one pixel.
    QVERIFY(backgroundPixels > 0);
}

// The clear half of a picture shows the layout's background, as the gaps do.
void TestArrangedJoin::clearPartsShowTheBackground()
{
    QTemporaryDir in;
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.options.fixedQuality = 100;
    rig.options.layout.background = QStringLiteral("#ff00ff");
    rig.options.layout.spacing = 4;
    const ColourPicture clear = MakeColourPicture(in.path(), QStringLiteral("clear"), ColourStoring::RgbaPng, QSize(64, 64));
    rig.files << MakeFlatJpeg(in.filePath("red.jpg"), QSize(64, 64), Qt::red) << clear.path;

    const std::optional<JoinOutcome> outcome = rig.run();
    QCOMPARE(outcome->status, JoinOutcome::Status::Done);
    // The clear picture is the second file, so its place is the second one.
    const QRect place = rig.lastPlan()->places.at(1);
    int clearQuarters = 0;
    for (int quarter = 0; quarter < 4; ++quarter) {
        // Samples the centre of each quarter: with a width of 64, x is 16 for even quarters and 48
        // for odd ones; y is 16 for quarters 0 and 1 and 48 for 2 and 3.
        const QColor shown = clear.shown.pixelColor(clear.shown.width() / 4 + (quarter % 2) * clear.shown.width() / 2,
                                                    clear.shown.height() / 4 + (quarter / 2) * clear.shown.height() / 2);
        // A quarter shown white counts as clear; in the join it must show the layout's background,
        // 255, 0, 255, and any other quarter its own colour.
        const bool isClear = shown == QColor(Qt::white);
        clearQuarters += isClear;
        const QColor written = QuarterColour(outcome->outputPath, place, quarter);
        QVERIFY2(Near(written, isClear ? QColor(255, 0, 255) : shown),
                 qPrintable(QStringLiteral("quarter %1 shows %2").arg(quarter).arg(ColourText(written))));
    }
    // Exactly two of the four quarters are clear, so both cases were checked.
    QCOMPARE(clearQuarters, 2);
}

void TestArrangedJoin::defaultsWriteWhatThePlainJoinWrote_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("reducePercent");
    // Each argument may hold placeholders that the test replaces before it runs the tool.
    QTest::addColumn<QStringList>("plainArguments"); // %1 and %2 the pictures, %3 the output

    QTest::newRow("full size, side by side")
        << int(Orientation::Horizontal) << 0
        << QStringList{"+append", "%1", "%2", "-auto-orient", "-profile", "srgb.icc", "-colorspace", "sRGB", "-background",
                       "white", "-alpha", "remove", "-strip", "-type", "TrueColor", "-quality", "85", "%3"};
    // Half of 64 x 48 is 32 x 24 and half of 48 x 64 is 24 x 32, the sizes each picture is decoded
    // at and resized to.
    QTest::newRow("50 %, stacked")
        << int(Orientation::Vertical) << 50
        << QStringList{"-respect-parentheses", "(", "-define", "jpeg:size=32x24", "%1", "-auto-orient", "-resize",
                       "32x24!", "-profile", "srgb.icc", "-colorspace", "sRGB", "-background", "white", "-alpha",
                       "remove", "-strip", ")", "(", "-define", "jpeg:size=24x32", "%2", "-auto-orient", "-resize",
                       "24x32!", "-profile", "srgb.icc", "-colorspace", "sRGB", "-background", "white", "-alpha",
                       "remove", "-strip", ")", "-append", "-type", "TrueColor", "-quality", "85", "%3"};
}

// With the layout's defaults the join runs the plain command it always ran, to the byte.
void TestArrangedJoin::defaultsWriteWhatThePlainJoinWrote()
{
    QFETCH(int, orientation);
    QFETCH(int, reducePercent);
    QFETCH(QStringList, plainArguments);
    QTemporaryDir in;
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.options.orientation = Orientation(orientation);
    rig.options.reduce = reducePercent > 0;
    rig.options.reducePercent = reducePercent;
    rig.files << MakeJpeg(in.filePath("a.jpg"), QSize(64, 48)) << MakeJpeg(in.filePath("b.jpg"), QSize(48, 64));
    const std::optional<JoinOutcome> outcome = rig.run();
    QCOMPARE(outcome->status, JoinOutcome::Status::Done);
    // With the defaults the plan is not arranged, so the plain command is what ran.
    QVERIFY(!rig.lastPlan()->arranged);

    // A second copy of the tool, made in its own folder, runs the plain command directly to give
    // the bytes to compare.
    QTemporaryDir direct;
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("test"));
    ImageToolFiles tool(JoinEnvironmentIn(direct.path()));
    QVERIFY(tool.provision(steps));
    const QString plain = out.filePath("plain.jpg");
    // The "[0]" suffix reads only the first image of each file.
    const QStringList words{rig.files[0] + "[0]", rig.files[1] + "[0]", plain};
    for (QString& argument : plainArguments) {
        for (qsizetype i = 0; i < words.size(); ++i)
            argument.replace(QStringLiteral("%%1").arg(i + 1), words[i]);
    }
    QProcess process;
    process.setProcessEnvironment(tool.toolEnvironment());
    // Run in the tool's folder so that the bare "srgb.icc" in the arguments is found there.
    process.setWorkingDirectory(tool.folder());
    process.start(tool.toolPath(), plainArguments);
    QVERIFY(process.waitForFinished(-1));
    QCOMPARE(process.exitCode(), 0);
    QFile written(outcome->outputPath);
    QFile plainFile(plain);
    QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(outcome->outputPath));
    QVERIFY2(plainFile.open(QIODevice::ReadOnly), process.readAllStandardError().constData());
    // The two files must match byte for byte, not just look alike.
    QVERIFY(written.readAll() == plainFile.readAll());
    // Removes the files the second copy of the tool was provisioned with.
    tool.remove();
}

QTEST_MAIN(TestArrangedJoin)
#include "test_arrangedjoin.moc"
