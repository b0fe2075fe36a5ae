// C++
#include <algorithm>
#include <cstdlib>

// Qt
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "join/joinplanner.h"
#include "join/joinrefusals.h"
#include "support/blockpictures.h"
#include "support/enginefixtures.h"
#include "support/joinrig.h"
#include "support/testpictures.h"

using namespace tessaline;

// Tests the lossless JPEG join end to end. Each test builds small JPEGs with a chosen colour
// sampling, size, scan type, quality or EXIF orientation, then either runs a whole join through
// JoinRig or only plans it with PlanRequest. The run tests read the output back as coefficient
// blocks and decoded pixels and compare them with each input, or with jpegtran's output for the
// same input. The planning tests check which engine is chosen and the exact refusal text. The
// _data slots feed rows to the slot of the same name, and each slot works in its own
// QTemporaryDir.
Q_DECLARE_METATYPE(tessaline::Sampling)

namespace {
// Layout settings given in one brace list. Trailing members can be left out:
// {Orientation::Horizontal, 32, 16} sets spacing 32 and border 16, and leaves 0 columns and Start
// alignment.
struct Arranged
{
    Orientation orientation = Orientation::Horizontal;
    int spacing = 0;
    int border = 0;
    int columns = 0;
    Alignment alignment = Alignment::Start;
};

// Starts from SmartDetect quality, because engineChoice's "fixed quality" row shows that
// QualityMode::Fixed makes the lossless engine refuse. With the default Arranged, the pictures
// join in one horizontal row with no spacing or border.
JoinOptions LosslessOptions(const QString& outputFolder, const Arranged& arranged = {})
{
    JoinOptions options;
    options.outputFolder = outputFolder;
    options.qualityMode = QualityMode::SmartDetect;
    options.orientation = arranged.orientation;
    options.layout.spacing = arranged.spacing;
    options.layout.border = arranged.border;
    options.layout.columns = arranged.columns;
    options.layout.alignment = arranged.alignment;
    return options;
}

// Only "420", "422" and "444" name colour samplings; any other name maps to Gray. engineChoice
// handles "png" and "cmyk" itself, so those never reach this function.
Sampling SamplingNamed(const QString& name)
{
    if (name == QLatin1String("420"))
        return Sampling::Yuv420;
    if (name == QLatin1String("422"))
        return Sampling::Yuv422;
    return name == QLatin1String("444") ? Sampling::Yuv444 : Sampling::Gray;
}

// The JPEG at path turned upright by libjpeg-turbo's own lossless transform, for the EXIF
// orientation; it fails where a block would have to be cut.
QString TurnedByJpegtran(const QString& path, int orientation, const QString& turnedPath)
{
    // Indexed by EXIF orientation 1 to 8. Index 0 is padding, and orientation 1 needs no
    // transform, so its empty entry yields no arguments after splitting with SkipEmptyParts. Each
    // other entry splits into an option and its value, e.g. "-rotate 90" becomes "-rotate" and
    // "90".
    static const QStringList kTransforms{{},
                                         {},
                                         QStringLiteral("-flip horizontal"),
                                         QStringLiteral("-rotate 180"),
                                         QStringLiteral("-flip vertical"),
                                         QStringLiteral("-transpose"),
                                         QStringLiteral("-rotate 90"),
                                         QStringLiteral("-transverse"),
                                         QStringLiteral("-rotate 270")};
    // -perfect makes jpegtran fail instead of trimming the partial edge blocks it cannot move.
    // -copy none drops the metadata, EXIF orientation included, so the result is plainly upright.
    QStringList arguments{QStringLiteral("-perfect"), QStringLiteral("-copy"), QStringLiteral("none")};
    arguments << kTransforms.at(orientation).split(QLatin1Char(' '), Qt::SkipEmptyParts) << QStringLiteral("-outfile") << turnedPath
              << path;
    // QProcess::execute gives the exit code, or a negative value when jpegtran cannot start or
    // crashes; any nonzero result is recorded as a test failure. The path is returned either way.
    if (QProcess::execute(QStringLiteral("jpegtran"), arguments) != 0)
        QTest::qFail("jpegtran failed", __FILE__, __LINE__);
    return turnedPath;
}

// The size of the JPEG at path with the Huffman tables libjpeg-turbo itself makes for its blocks.
qint64 SizeWithLibjpegTables(const QString& path, const QString& optimisedPath)
{
    // -optimize recomputes Huffman tables from the coefficients and leaves the blocks unchanged,
    // so the size it yields is the smallest these blocks allow with standard coding.
    const QStringList arguments{QStringLiteral("-optimize"), QStringLiteral("-copy"), QStringLiteral("none"),
                                QStringLiteral("-outfile"), optimisedPath, path};
    if (QProcess::execute(QStringLiteral("jpegtran"), arguments) != 0)
        QTest::qFail("jpegtran failed", __FILE__, __LINE__);
    return QFileInfo(optimisedPath).size();
}

// Largest difference over the three channels, e.g. #2080e0 against #227de0 gives max(2, 3, 0) = 3.
int ColourDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Every block of the input lies unchanged at its place in the joined picture.
void CompareBlocksAt(const std::vector<ComponentBlocks>& joined, const std::vector<ComponentBlocks>& input, QPoint place,
                     const JpegBlockLayout& layout)
{
    QCOMPARE(joined.size(), input.size());
    // The place in pixels divided by the grid gives the index of its minimum coded unit, and the
    // component's sampling factor turns that into a block index. For example, at 4:2:0 with a
    // 16-pixel grid, x = 128 is unit 8: block 16 for luma (factor 2) and block 8 for chroma
    // (factor 1).
    const QSize grid = layout.blockSize();
    for (size_t c = 0; c < input.size(); ++c) {
        QCOMPARE(joined[c].quantTable, input[c].quantTable);
        const QPoint first(place.x() / grid.width() * layout.components[c].horizontalSampling,
                           place.y() / grid.height() * layout.components[c].verticalSampling);
        for (int y = 0; y < input[c].blocks.height(); ++y) {
            for (int x = 0; x < input[c].blocks.width(); ++x) {
                // Any one differing block fails the test, naming the component and the block's
                // position in the input.
                if (joined[c].at(first.x() + x, first.y() + y) != input[c].at(x, y))
                    QFAIL(qPrintable(QStringLiteral("component %1 block %2,%3 differs").arg(c).arg(x).arg(y)));
            }
        }
    }
}
}

// Slot order is the order QTest runs them.
class TestLosslessJoin : public QObject
{
    Q_OBJECT

private slots:
    void placesKeepEveryBlock_data();
    void placesKeepEveryBlock();
    void turnedPlacesMatchLosslessTransform_data();
    void turnedPlacesMatchLosslessTransform();
    void engineChoice_data();
    void engineChoice();
    void memoryEstimateIsTheBlocks();
    void backgroundIsFlatColour();
    void damagedDataIsNamed();
    void tableNumberPastFourGoesToTheTool();
    void stopWhileWritingLeavesNothing_data();
    void stopWhileWritingLeavesNothing();
    void takenNameIsNotReplaced();

private:
    QTemporaryDir m_folder;
};

void TestLosslessJoin::placesKeepEveryBlock_data()
{
    QTest::addColumn<Sampling>("sampling");
    QTest::addColumn<bool>("progressive");
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<int>("spacing");
    QTest::addColumn<int>("border");
    QTest::addColumn<int>("columns");
    // stacked picks vertical orientation; columns 0 means no wrapping into rows.
    QTest::addColumn<bool>("stacked");
    // The last picture of a plain join ends off the grid, at the joined picture's edge.
    const QList<QSize> row{{64, 48}, {48, 48}, {40, 48}};
    // Places start 0, 48 and 80 down; only the last height, 40, is off the 16-pixel grid.
    const QList<QSize> column{{64, 48}, {64, 32}, {64, 40}};
    // Two rows, centred: the first picture 16 pixels down its row, the second row 16 pixels in.
    const QList<QSize> rows{{64, 32}, {32, 64}, {80, 32}};
    // The same shapes as the rows case with the sides swapped, for vertical joins.
    const QList<QSize> columns{{32, 64}, {64, 32}, {32, 80}};
    QTest::newRow("4:2:0 side by side") << Sampling::Yuv420 << false << row << 0 << 0 << 0 << false;
    QTest::newRow("4:2:0 progressive stacked") << Sampling::Yuv420 << true << column << 0 << 0 << 0 << true;
    QTest::newRow("4:4:4 side by side") << Sampling::Yuv444 << false << row << 0 << 0 << 0 << false;
    QTest::newRow("gray progressive stacked") << Sampling::Gray << true << column << 0 << 0 << 0 << true;
    // Spacing 16 and border 32 are multiples of the 4:2:0 and 4:4:4 grids, so every place stays on
    // a block boundary.
    QTest::newRow("4:2:0 spaced, bordered, centred rows") << Sampling::Yuv420 << false << rows << 16 << 32 << 2 << false;
    QTest::newRow("4:2:0 progressive centred columns") << Sampling::Yuv420 << true << columns << 16 << 32 << 2 << true;
    QTest::newRow("4:4:4 progressive centred rows") << Sampling::Yuv444 << true << rows << 16 << 32 << 2 << false;
    QTest::newRow("gray centred rows") << Sampling::Gray << false << rows << 16 << 32 << 2 << false;
}

// Each place holds the input's blocks coefficient for coefficient, with its tables, and decodes
// to the input's very pixels.
void TestLosslessJoin::placesKeepEveryBlock()
{
    QFETCH(Sampling, sampling);
    QFETCH(bool, progressive);
    QFETCH(QList<QSize>, sizes);
    QFETCH(int, spacing);
    QFETCH(int, border);
    QFETCH(int, columns);
    QFETCH(bool, stacked);
    const QTemporaryDir folder;
    JoinRig rig(folder.path());
    // Inputs are named p0.jpg, p1.jpg, and so on; sampling and progressive scan come from the row.
    for (int i = 0; i < sizes.size(); ++i)
        rig.files << MakeSampledJpeg(folder.filePath(QStringLiteral("p%1.jpg").arg(i)), sizes[i], sampling, progressive, i);
    // Center alignment changes nothing for the plain row and column cases, whose pictures share
    // one height or one width.
    rig.options = LosslessOptions(folder.path(),
                                  {stacked ? Orientation::Vertical : Orientation::Horizontal, spacing, border, columns, Alignment::Center});
    const std::optional<JoinOutcome> outcome = rig.run();
    QVERIFY(outcome);
    // An empty refusal means the planner chose the lossless engine.
    QCOMPARE(outcome->plan->losslessRefusal, QString());
    QVERIFY(outcome->message.startsWith(QLatin1String("Done. Joined losslessly")));
    const std::vector<ComponentBlocks> joined = ReadBlocksOf(outcome->outputPath);
    // The first input's layout serves every place, since all inputs in a row share one sampling.
    const JpegBlockLayout& layout = *outcome->plan->inputs.first().blockLayout;
    for (qsizetype i = 0; i < rig.files.size(); ++i) {
        const QRect place = outcome->plan->places.at(i);
        CompareBlocksAt(joined, ReadBlocksOf(rig.files.at(i)), place.topLeft(), layout);
        // Decodes only the place's rectangle of the output, so equality with the full input decode
        // shows its pixels are identical.
        const QImage placed = DecodeWithDjpeg(outcome->outputPath, place);
        QVERIFY(!placed.isNull());
        QCOMPARE(placed, DecodeWithDjpeg(rig.files.at(i)));
    }
    // The symbols are counted for every block, background ones included: the tables are optimal.
    QCOMPARE(QFileInfo(outcome->outputPath).size(), SizeWithLibjpegTables(outcome->outputPath, folder.filePath("optimised.jpg")));
}

void TestLosslessJoin::turnedPlacesMatchLosslessTransform_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("storedSize");
    QTest::addColumn<Sampling>("sampling");
    // A phone's portrait photo, stored on its side.
    QTest::newRow("phone photo turned a quarter") << 6 << QSize(4032, 3024) << Sampling::Yuv420;
    // All eight orientations at two samplings. 48x64 and 40x24 are whole 16- and 8-pixel blocks
    // respectively, so no orientation meets a partial block.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        QTest::addRow("orientation %d, 4:2:0", orientation) << orientation << QSize(48, 64) << Sampling::Yuv420;
        QTest::addRow("orientation %d, gray", orientation) << orientation << QSize(40, 24) << Sampling::Gray;
    }
    // The stored picture's partial block column lands at the joined picture's bottom edge.
    QTest::newRow("turned a quarter, partial blocks at the bottom") << 6 << QSize(40, 64) << Sampling::Yuv420;
    // At 4:2:2 only turns without a transpose are lossless, and orientation 3 is one of them.
    QTest::newRow("4:2:2 turned half") << 3 << QSize(48, 64) << Sampling::Yuv422;
}

// Two photos with the same EXIF orientation side by side: each place holds the blocks, tables and
// pixels of the photo turned upright by libjpeg-turbo's lossless transform.
void TestLosslessJoin::turnedPlacesMatchLosslessTransform()
{
    QFETCH(int, orientation);
    QFETCH(QSize, storedSize);
    QFETCH(Sampling, sampling);
    const QTemporaryDir folder;
    JoinRig rig(folder.path());
    // Both pictures carry the same orientation, so they share one upright size and one set of
    // turned tables.
    for (int i = 0; i < 2; ++i)
        rig.files << AddExifOrientation(MakeSampledJpeg(folder.filePath(QStringLiteral("p%1.jpg").arg(i)), storedSize, sampling, false, i),
                                        orientation);
    rig.options = LosslessOptions(folder.path());
    const std::optional<JoinOutcome> outcome = rig.run();
    QVERIFY(outcome);
    QCOMPARE(outcome->plan->losslessRefusal, QString());
    // Orientations 5 to 8 swap the sides, e.g. 6 turns a stored 4032x3024 into 3024x4032, and the
    // two join to 6048x4032.
    const QSize upright = orientation >= 5 ? storedSize.transposed() : storedSize;
    QCOMPARE(outcome->plan->joinedSize, QSize(upright.width() * 2, upright.height()));
    const std::vector<ComponentBlocks> joined = ReadBlocksOf(outcome->outputPath);
    for (qsizetype i = 0; i < rig.files.size(); ++i) {
        // jpegtran runs with -perfect, so the reference exists only where the turn keeps whole
        // blocks.
        const QString turned = TurnedByJpegtran(rig.files.at(i), orientation, folder.filePath(QStringLiteral("turned%1.jpg").arg(i)));
        const QRect place = outcome->plan->places.at(i);
        QCOMPARE(place.size(), upright);
        // Each input's own layout is used, as it describes the picture after turning.
        CompareBlocksAt(joined, ReadBlocksOf(turned), place.topLeft(), *outcome->plan->inputs.at(i).blockLayout);
        QCOMPARE(DecodeWithDjpeg(outcome->outputPath, place), DecodeWithDjpeg(turned));
    }
}

void TestLosslessJoin::engineChoice_data()
{
    QTest::addColumn<QStringList>("pictures"); // name:WxH:sampling[:quality[:EXIF orientation]], sides as stored
    QTest::addColumn<int>("spacing");
    QTest::addColumn<bool>("fixedQuality");
    QTest::addColumn<QString>("refusal");
    // An empty refusal expects the lossless engine; any other text is the exact reason the planner
    // must give.
    const auto row = [](const char* name, QStringList pictures, int spacing, bool fixed, const char* refusal) {
        QTest::newRow(name) << pictures << spacing << fixed << QString::fromUtf8(refusal);
    };
    row("on the grid", {"a:64x48:420", "b:64x48:420"}, 0, false, "");
    // b is 70 wide, off the grid, but as the last picture it ends at the joined picture's right
    // edge.
    row("last one off the grid ends at the edge", {"a:64x48:420", "b:70x48:420"}, 0, false, "");
    // 72 is a multiple of 8, the 4:4:4 grid.
    row("4:4:4 needs multiples of 8", {"a:72x48:444", "b:64x48:444"}, 0, false, "");
    row("off the grid inside", {"a:72x48:420", "b:64x48:420"}, 0, false,
        "a.jpg is 72 pixels wide; lossless needs multiples of 16");
    // a is 40 high beside b's 48, so background would have to fill a partial block under a.
    row("shorter picture over the background", {"a:64x40:420", "b:64x48:420"}, 0, false,
        "a.jpg is 40 pixels high; lossless needs multiples of 16");
    // b starts at 64 + 10 = 74, which is not a multiple of 16.
    row("spacing off the grid", {"a:64x48:420", "b:64x48:420"}, 10, false,
        "b.jpg would start 74 pixels from the left; lossless needs multiples of 16");
    row("fixed quality", {"a:64x48:420", "b:64x48:420"}, 0, true, "a fixed quality is chosen");
    row("sampling differs", {"a:64x48:420", "b:64x48:444"}, 0, false, "a.jpg and b.jpg have different colour sampling");
    row("gray and colour", {"a:64x48:gray", "b:64x48:444"}, 0, false, "a.jpg and b.jpg have different colour components");
    row("tables differ", {"a:64x48:420:85", "b:64x48:420:70"}, 0, false,
        "a.jpg and b.jpg were saved with different quantisation tables");
    row("not a JPEG", {"a:64x48:420", "b:64x48:png"}, 0, false, "b.png is not a JPEG");
    // Both are saved at quality 85, yet b's tables are turned along with its blocks, so they no
    // longer match a's.
    row("turned beside upright: its tables turn too", {"a:64x48:420", "b:48x64:420:85:6"}, 0, false,
        "a.jpg and b.jpg were saved with different quantisation tables");
    row("turned both ways", {"a:48x64:420:85:6", "b:48x64:420:85:8"}, 0, false, "");
    row("turned, partial blocks end at the bottom", {"a:40x64:420:85:6", "b:40x64:420:85:6"}, 0, false, "");
    // Orientation 2 mirrors across, so b's partial last block column would land at its left edge,
    // inside the joined picture.
    row("mirrored, its partial blocks would come first", {"a:64x48:420", "b:70x48:420:85:2"}, 0, false,
        "b.jpg is stored turned or mirrored and 70 pixels wide; lossless needs multiples of 16");
    row("turned, its partial blocks would come first", {"a:48x64:420:85:6", "b:48x60:420:85:6"}, 0, false,
        "b.jpg is stored turned or mirrored and 60 pixels wide; lossless needs multiples of 16");
    // Turning a quarter swaps across and down, which 4:2:2's unequal factors cannot follow.
    row("turned 4:2:2", {"a:48x64:422:85:6", "b:48x64:422:85:6"}, 0, false,
        "a.jpg is stored turned or mirrored and its colours are sampled differently across and down");
    row("CMYK", {"a:64x48:cmyk", "b:64x48:cmyk"}, 0, false, "a.jpg is stored in CMYK");
}

void TestLosslessJoin::engineChoice()
{
    QFETCH(QStringList, pictures);
    QFETCH(int, spacing);
    QFETCH(bool, fixedQuality);
    QFETCH(QString, refusal);
    const QTemporaryDir folder;
    JoinRequest request;
    for (const QString& picture : pictures) {
        // A spec such as "b:48x64:420:85:6" splits into name, sides, kind, quality and
        // orientation.
        const QStringList parts = picture.split(QLatin1Char(':'));
        const QStringList sides = parts[1].split(QLatin1Char('x'));
        const QSize size(sides[0].toInt(), sides[1].toInt());
        const QString kind = parts[2];
        // Only the "png" kind gets a .png name, so the not-a-JPEG refusal can name b.png.
        const QString path = folder.filePath(parts[0] + (kind == QLatin1String("png") ? ".png" : ".jpg"));
        if (kind == QLatin1String("png"))
            QVERIFY(QImage(size, QImage::Format_RGB32).save(path));
        else if (kind == QLatin1String("cmyk"))
            MakeCmykJpeg(path, size, QStringLiteral("red"));
        else
            MakeSampledJpeg(path, size, SamplingNamed(kind), false, 0, parts.size() > 3 ? parts[3].toInt() : 85);
        // The orientation tag is added after the JPEG is written, leaving the stored pixels and
        // sides unchanged.
        if (parts.size() > 4)
            AddExifOrientation(path, parts[4].toInt());
        request.files << path;
    }
    request.options = LosslessOptions(folder.path(), {Orientation::Horizontal, spacing});
    if (fixedQuality)
        request.options.qualityMode = QualityMode::Fixed;
    // In the default lossless mode a refusal does not stop the join: the plan falls back to
    // ImageTool.
    const PlannedJoin planned = PlanRequest(request, JoinEnvironmentIn(folder.path()));
    QVERIFY(planned.plan);
    QCOMPARE(planned.plan->losslessRefusal, refusal);
    QCOMPARE(planned.plan->engine, refusal.isEmpty() ? JoinEngineKind::Lossless : JoinEngineKind::ImageTool);

    // With LosslessMode::Only the same reason becomes a refusal of the whole request instead of a
    // fallback.
    request.options.lossless = LosslessMode::Only;
    const PlannedJoin only = PlanRequest(request, JoinEnvironmentIn(folder.path()));
    QCOMPARE(only.refusal.has_value(), !refusal.isEmpty());
    if (!refusal.isEmpty())
        QVERIFY(only.refusal->message.contains(refusal));
}

// A lossless join needs memory for its blocks, about 3 bytes a pixel at 4:2:0, not the tool's 16:
// it goes ahead where the tool would be refused, and goes to the tool where the blocks do not fit.
void TestLosslessJoin::memoryEstimateIsTheBlocks()
{
    const QTemporaryDir folder;
    JoinRequest request;
    for (int i = 0; i < 2; ++i)
        request.files << MakeSampledJpeg(folder.filePath(QStringLiteral("p%1.jpg").arg(i)), {1024, 1024}, Sampling::Yuv420, false, i);
    request.options = LosslessOptions(folder.path());
    JoinEnvironment environment = JoinEnvironmentIn(folder.path());
    constexpr qint64 kMiB = 1 << 20;
    // The tool would need 32 MiB for the 2048 x 1024 pixels, the blocks at most 6.4 MiB packed and libjpeg's own.
    environment.machineCapacity = [](const QString&) { return MachineCapacity{28 * kMiB, 0}; };
    const PlannedJoin fits = PlanRequest(request, environment);
    QVERIFY(fits.plan);
    QCOMPARE(fits.plan->engine, JoinEngineKind::Lossless);
    QVERIFY(!fits.refusal);

    // Now even the blocks' 23 MiB estimate does not fit. The plan moves to the tool, and the
    // tool's own memory check then refuses with MemoryRefusal's message.
    environment.machineCapacity = [](const QString&) { return MachineCapacity{10 * kMiB, 0}; };
    const PlannedJoin tooLarge = PlanRequest(request, environment);
    QVERIFY(tooLarge.plan);
    QCOMPARE(tooLarge.plan->engine, JoinEngineKind::ImageTool);
    QCOMPARE(tooLarge.plan->losslessRefusal, QStringLiteral("the joined picture's blocks need about 23 MiB of memory and 10 MiB is free"));
    QVERIFY(tooLarge.refusal);
    QCOMPARE(tooLarge.refusal->message, MemoryRefusal(QSize(2048, 1024), {10 * kMiB, 0}, environment.temporaryFolder));
}

// Blocks no picture covers are flat in the background colour, also in chroma.
void TestLosslessJoin::backgroundIsFlatColour()
{
    const QTemporaryDir folder;
    JoinRig rig(folder.path());
    rig.files << MakeSampledJpeg(folder.filePath("a.jpg"), {64, 48}, Sampling::Yuv420, false, 1)
              << MakeSampledJpeg(folder.filePath("b.jpg"), {64, 48}, Sampling::Yuv420, false, 2);
    // Spacing 32 and border 16 leave background on every side and between the two pictures.
    rig.options = LosslessOptions(folder.path(), {Orientation::Horizontal, 32, 16});
    rig.options.layout.background = QStringLiteral("#2080e0");
    const std::optional<JoinOutcome> outcome = rig.run();
    QVERIFY(outcome && outcome->plan->engine == JoinEngineKind::Lossless);
    const QImage joined = DecodeWithDjpeg(outcome->outputPath);
    // Width 16 + 64 + 32 + 64 + 16 = 192 and height 16 + 48 + 16 = 80, written here as sums of
    // pictures, spacing and two borders.
    QCOMPARE(joined.size(), QSize(64 + 32 + 64 + 32, 48 + 32));
    // Checks a border pixel, a pixel in the gap (x = 88 lies between the first picture's end at 80
    // and the second's start at 112) and the far corner. Each is allowed 6 per channel of error.
    for (const QPoint at : {QPoint(2, 2), QPoint(64 + 16 + 8, 40), QPoint(joined.width() - 1, joined.height() - 1)})
        QVERIFY2(ColourDistance(joined.pixelColor(at), QColor(0x20, 0x80, 0xe0)) <= 6, qPrintable(joined.pixelColor(at).name()));
}

// A picture with broken data in the middle of its scan is joined with what can be read, and named.
void TestLosslessJoin::damagedDataIsNamed()
{
    const QTemporaryDir folder;
    JoinRig rig(folder.path());
    const QString broken = MakeSampledJpeg(folder.filePath("broken.jpg"), {64, 48}, Sampling::Yuv420, false, 3);
    QFile file(broken);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Finds the start-of-scan marker, so the damage falls in the entropy-coded data after it.
    const qsizetype scan = bytes.indexOf("\xFF\xDA");
    // Overwrites bytes a little into the scan with restart markers and text that cannot decode
    // there.
    bytes.replace(scan + 40, 12, QByteArray("\xFF\xD4\xFF\xD1garbage!!"));
    QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
    file.close();
    rig.files << MakeSampledJpeg(folder.filePath("a.jpg"), {64, 48}, Sampling::Yuv420, false, 1) << broken;
    rig.options = LosslessOptions(folder.path());
    const std::optional<JoinOutcome> outcome = rig.run();
    QVERIFY(outcome && outcome->plan->engine == JoinEngineKind::Lossless);
    // Damage still ends as Done; the broken file is reported in damagedInputs.
    QCOMPARE(outcome->status, JoinOutcome::Status::Done);
    QCOMPARE(outcome->damagedInputs, QStringList{broken});
}

// The frame header holds four bits for a component's table number, and JPEG has four tables: a
// number past them is read as no table, never looked up, and the join is not lossless.
void TestLosslessJoin::tableNumberPastFourGoesToTheTool()
{
    const QTemporaryDir folder;
    const QString odd = MakeSampledJpeg(folder.filePath("odd.jpg"), {64, 48}, Sampling::Yuv420, false, 1);
    QFile file(odd);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The first component's table number, after the marker, length, precision, sides and count.
    const qsizetype frame = bytes.indexOf("\xFF\xC0");
    QVERIFY(frame > 0);
    // 2 + 2 + 1 + 4 + 1 = 10 bytes reach the first component, then its id and sampling bytes add
    // 2, so offset 12 is its table number. 8 is past tables 0 to 3.
    bytes[frame + 2 + 2 + 1 + 4 + 1 + 2] = 8;
    QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
    file.close();
    JoinRig rig(folder.path());
    rig.files << MakeSampledJpeg(folder.filePath("a.jpg"), {64, 48}, Sampling::Yuv420, false, 1) << odd;
    rig.options = LosslessOptions(folder.path());
    PlanningPorts ports;
    // Default PlanningPorts, planned without running the join.
    const PlannedJoin planned = PlanRequest({rig.files, rig.options}, rig.environment, ports);
    QVERIFY(planned.plan);
    QCOMPARE(planned.plan->engine, JoinEngineKind::ImageTool);
}

void TestLosslessJoin::stopWhileWritingLeavesNothing_data()
{
    QTest::addColumn<int>("picturesRead");
    // Others may be read meanwhile; after the last, the join stops before it writes.
    QTest::newRow("after the first picture") << 1;
    // With three inputs, 3 is the last picture.
    QTest::newRow("after the last picture") << 3;
}

void TestLosslessJoin::stopWhileWritingLeavesNothing()
{
    QFETCH(int, picturesRead);
    const QTemporaryDir folder;
    JoinRig rig(folder.path());
    for (int i = 0; i < 3; ++i)
        rig.files << MakeSampledJpeg(folder.filePath(QStringLiteral("p%1.jpg").arg(i)), {64, 48}, Sampling::Yuv420, false, i);
    rig.options = LosslessOptions(folder.path());
    // Measuring shows one value a file; the engine shows one after each picture it has read.
    int values = 0;
    // Three files give three measuring values, so the stop comes on value 3 + picturesRead, e.g.
    // the 4th value stops after the first picture is read.
    rig.progress.onValue = [&](double) {
        if (++values == rig.files.size() + picturesRead)
            rig.job().stop();
    };
    const std::optional<JoinOutcome> outcome = rig.run();
    QVERIFY(outcome);
    QCOMPARE(outcome->status, JoinOutcome::Status::Stopped);
    QCOMPARE(outcome->plan->engine, JoinEngineKind::Lossless);
    // A stopped join leaves neither temporary files nor the output name in the folder.
    QCOMPARE(rig.tempFiles(), QStringList());
    QVERIFY(!QFile::exists(folder.filePath("joined.jpg")));
}

// The picture takes the next free name and leaves a file with the first one as it was.
void TestLosslessJoin::takenNameIsNotReplaced()
{
    const QTemporaryDir folder;
    JoinRig rig(folder.path());
    rig.files << MakeSampledJpeg(folder.filePath("a.jpg"), {64, 48}, Sampling::Gray, false, 1)
              << MakeSampledJpeg(folder.filePath("b.jpg"), {64, 48}, Sampling::Gray, false, 2);
    rig.options = LosslessOptions(folder.path());
    // Occupies the default output name before the join runs.
    WriteTestFile(folder.filePath("joined.jpg"), "taken");
    const std::optional<JoinOutcome> outcome = rig.run();
    QVERIFY(outcome && outcome->plan->engine == JoinEngineKind::Lossless);
    // The next free name adds a number to the stem.
    QCOMPARE(outcome->outputPath, folder.filePath("joined1.jpg"));
    QFile taken(folder.filePath("joined.jpg"));
    QVERIFY(taken.open(QIODevice::ReadOnly));
    QCOMPARE(taken.readAll(), QByteArray("taken"));
    // Two 64x48 pictures side by side give 128x48.
    QCOMPARE(PictureSizeOf(outcome->outputPath), QSize(128, 48));
}

int main(int argc, char** argv)
{
    // The application object is created before any slot runs; qExec's result, zero only when every
    // test passes, becomes the exit code.
    QGuiApplication app(argc, argv);
    TestLosslessJoin test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_losslessjoin.moc"
