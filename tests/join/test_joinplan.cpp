// Qt
#include <QTemporaryDir>
#include <QTest>

// Local
#include "join/joinplan.h"
#include "join/joinrefusals.h"
#include "support/enginefixtures.h"
#include "support/joinrig.h"
#include "support/testpictures.h"

using namespace tessaline;

namespace {
struct Picture
{
    QSize stored;
    int orientation = 1; // EXIF: 6 and 8 are turned a quarter
};

// The layout of one row of the arranged-join table.
struct Arrangement
{
    SizeMatching matching = SizeMatching::Keep;
    Alignment alignment = Alignment::Start;
    int spacing = 0;
    int border = 0;
    int columns = 0;

    JoinLayout layout() const
    {
        JoinLayout layout;
        layout.matching = matching;
        layout.alignment = alignment;
        layout.spacing = spacing;
        layout.border = border;
        layout.columns = columns;
        return layout;
    }
};

// Writes the pictures into folder and lists them as the job measures them.
QList<MeasuredInput> MeasuredPictures(const QTemporaryDir& folder, const QList<Picture>& pictures, QStringList& files)
{
    QList<MeasuredInput> inputs;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        files << MakeOrientedJpeg(folder.filePath(QStringLiteral("%1.jpg").arg(i)), pictures[i].stored, pictures[i].orientation);
        inputs << MeasureInput(files.last());
    }
    return inputs;
}
}
Q_DECLARE_METATYPE(Picture)
Q_DECLARE_METATYPE(Arrangement)

// The plan says how large the joined picture is and where each picture lands before the tool
// runs; the tool must then write exactly that size.
class TestJoinPlan : public QObject
{
    Q_OBJECT

private slots:
    void placesAndSizeMatchTheTool_data();
    void placesAndSizeMatchTheTool();
    void arrangedPlacesAndSizeMatchTheTool_data();
    void arrangedPlacesAndSizeMatchTheTool();
    void longestSideKeepsTheJoinWithinIt_data();
    void longestSideKeepsTheJoinWithinIt();
    void unreadableInputHasNoPlace();
    void commandTextAndArgumentsComeFromOneDescription();
};

void TestJoinPlan::placesAndSizeMatchTheTool_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("reducePercent"); // 0: full size
    QTest::addColumn<QList<Picture>>("pictures");
    QTest::addColumn<QList<QRect>>("places");

    const QList<Picture> mixed{{{60, 40}}, {{30, 50}}, {{45, 45}}};
    QTest::newRow("side by side, mixed sizes") << int(Orientation::Horizontal) << 0 << mixed
                                               << QList<QRect>{{0, 0, 60, 40}, {60, 0, 30, 50}, {90, 0, 45, 45}};
    QTest::newRow("stacked, mixed sizes") << int(Orientation::Vertical) << 0 << mixed
                                          << QList<QRect>{{0, 0, 60, 40}, {0, 40, 30, 50}, {0, 90, 45, 45}};
    // 61 * 0.33 = 20.13 and 41 * 0.33 = 13.53: each side of each picture rounds on its own.
    QTest::newRow("side by side, 33 %") << int(Orientation::Horizontal) << 33
                                        << QList<Picture>{{{61, 41}}, {{61, 41}}}
                                        << QList<QRect>{{0, 0, 20, 14}, {20, 0, 20, 14}};
    QTest::newRow("stacked, 50 %, odd sides") << int(Orientation::Vertical) << 50
                                              << QList<Picture>{{{61, 41}}, {{33, 17}}}
                                              << QList<QRect>{{0, 0, 31, 21}, {0, 21, 17, 9}};
    QTest::newRow("turned photos, full size") << int(Orientation::Horizontal) << 0
                                              << QList<Picture>{{{80, 40}, 6}, {{80, 40}, 1}, {{80, 40}, 8}}
                                              << QList<QRect>{{0, 0, 40, 80}, {40, 0, 80, 40}, {120, 0, 40, 80}};
    QTest::newRow("turned photo, stacked, 25 %") << int(Orientation::Vertical) << 25
                                                 << QList<Picture>{{{200, 100}, 6}, {{200, 100}, 1}}
                                                 << QList<QRect>{{0, 0, 25, 50}, {0, 50, 50, 25}};
    QTest::newRow("one picture, 1 %") << int(Orientation::Horizontal) << 1 << QList<Picture>{{{300, 200}}}
                                      << QList<QRect>{{0, 0, 3, 2}};
}

void TestJoinPlan::placesAndSizeMatchTheTool()
{
    QFETCH(int, orientation);
    QFETCH(int, reducePercent);
    QFETCH(QList<Picture>, pictures);
    QFETCH(QList<QRect>, places);
    QTemporaryDir in;
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.options.orientation = Orientation(orientation);
    rig.options.reduce = reducePercent > 0;
    rig.options.reducePercent = reducePercent;
    for (qsizetype i = 0; i < pictures.size(); ++i)
        rig.files << MakeOrientedJpeg(in.filePath(QStringLiteral("%1.jpg").arg(i)), pictures[i].stored, pictures[i].orientation);

    QList<MeasuredInput> inputs;
    for (const QString& file : std::as_const(rig.files))
        inputs << MeasureInput(file);
    const JoinPlan plan = PlanJoin(inputs, rig.options, 85, out.filePath("joined.jpg"), QStringLiteral("convert"));
    QCOMPARE(plan.places, places);
    QRect all;
    for (const QRect& place : places)
        all |= place;
    QCOMPARE(plan.joinedSize, all.size());

    const std::optional<JoinOutcome> outcome = rig.run();
    QCOMPARE(outcome->status, JoinOutcome::Status::Done);
    QCOMPARE(PictureSizeOf(outcome->outputPath), plan.joinedSize);
    QCOMPARE(rig.lastPlan()->joinedSize, plan.joinedSize);
}

void TestJoinPlan::arrangedPlacesAndSizeMatchTheTool_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("reducePercent"); // 0: full size
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<QList<Picture>>("pictures");
    QTest::addColumn<QList<QRect>>("places");
    QTest::addColumn<QSize>("joined");

    const auto side = int(Orientation::Horizontal);
    const auto stacked = int(Orientation::Vertical);
    const auto match = SizeMatching::Match;
    const auto keep = SizeMatching::Keep;
    const QList<Picture> mixed{{{60, 40}}, {{30, 50}}, {{45, 45}}};
    // 30 * 40 / 50 = 24; every picture comes down to the lowest, 40, and the spacing and border follow.
    QTest::newRow("side by side, same height, spacing and border")
        << side << 0 << Arrangement{match, Alignment::Center, 5, 3, 0} << mixed
        << QList<QRect>{{3, 3, 60, 40}, {68, 3, 24, 40}, {97, 3, 40, 40}} << QSize(140, 46);
    QTest::newRow("stacked, same width, spacing")
        << stacked << 0 << Arrangement{match, Alignment::End, 4, 0, 0} << mixed
        << QList<QRect>{{0, 0, 30, 20}, {0, 24, 30, 50}, {0, 78, 30, 30}} << QSize(30, 108);
    // Room of 10 and 5 across the row: half of 5 rounds down.
    QTest::newRow("side by side, sizes kept, centred")
        << side << 0 << Arrangement{keep, Alignment::Center, 2, 0, 0} << mixed
        << QList<QRect>{{0, 5, 60, 40}, {62, 0, 30, 50}, {94, 2, 45, 45}} << QSize(139, 50);
    QTest::newRow("side by side, bottom, border")
        << side << 0 << Arrangement{keep, Alignment::End, 0, 10, 0} << mixed
        << QList<QRect>{{10, 20, 60, 40}, {70, 10, 30, 50}, {100, 15, 45, 45}} << QSize(155, 70);
    QTest::newRow("stacked, sizes kept, centred")
        << stacked << 0 << Arrangement{keep, Alignment::Center, 0, 0, 0} << mixed
        << QList<QRect>{{0, 0, 60, 40}, {15, 40, 30, 50}, {7, 90, 45, 45}} << QSize(60, 135);
    // The short last row is centred under the first, as its pictures are in their row.
    QTest::newRow("rows of two, incomplete last row")
        << side << 0 << Arrangement{keep, Alignment::Center, 10, 5, 2} << mixed
        << QList<QRect>{{5, 10, 60, 40}, {75, 5, 30, 50}, {32, 65, 45, 45}} << QSize(110, 115);
    QTest::newRow("stacked, columns of two")
        << stacked << 0 << Arrangement{keep, Alignment::Start, 0, 0, 2} << mixed
        << QList<QRect>{{0, 0, 60, 40}, {0, 40, 30, 50}, {60, 0, 45, 45}} << QSize(105, 90);
    QTest::newRow("side by side, one per row")
        << side << 0 << Arrangement{keep, Alignment::Start, 0, 0, 1} << mixed
        << QList<QRect>{{0, 0, 60, 40}, {0, 40, 30, 50}, {0, 90, 45, 45}} << QSize(60, 135);
    QTest::newRow("a single picture, more columns than pictures")
        << side << 0 << Arrangement{keep, Alignment::Center, 9, 7, 3} << QList<Picture>{{{60, 40}}}
        << QList<QRect>{{7, 7, 60, 40}} << QSize(74, 54);
    // Matched: 61 * 17 / 41 = 25.3 -> 25; then halved: 12.5 -> 13, 8.5 -> 9, spacing 2.5 -> 3, border 1.5 -> 2.
    QTest::newRow("same height, 50 %, sides that round")
        << side << 50 << Arrangement{match, Alignment::Start, 5, 3, 0} << QList<Picture>{{{61, 41}}, {{33, 17}}}
        << QList<QRect>{{2, 2, 13, 9}, {18, 2, 17, 9}} << QSize(37, 13);
    QTest::newRow("same height, a turned photo")
        << side << 0 << Arrangement{match, Alignment::Start, 0, 0, 0} << QList<Picture>{{{80, 40}, 6}, {{80, 40}, 1}}
        << QList<QRect>{{0, 0, 20, 40}, {20, 0, 80, 40}} << QSize(100, 40);
    // At 1 % the small picture keeps one pixel a side, and the gaps of 100 and 50 become one.
    QTest::newRow("1 %, a picture that would vanish")
        << side << 1 << Arrangement{keep, Alignment::Start, 100, 50, 0} << QList<Picture>{{{300, 200}}, {{30, 20}}}
        << QList<QRect>{{1, 1, 3, 2}, {5, 1, 1, 1}} << QSize(7, 4);
}

void TestJoinPlan::arrangedPlacesAndSizeMatchTheTool()
{
    QFETCH(int, orientation);
    QFETCH(int, reducePercent);
    QFETCH(Arrangement, arrangement);
    QFETCH(QList<Picture>, pictures);
    QFETCH(QList<QRect>, places);
    QFETCH(QSize, joined);
    QTemporaryDir in;
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.options.orientation = Orientation(orientation);
    rig.options.reduce = reducePercent > 0;
    rig.options.reducePercent = reducePercent;
    rig.options.layout = arrangement.layout();
    const QList<MeasuredInput> inputs = MeasuredPictures(in, pictures, rig.files);

    const JoinPlan plan = PlanJoin(inputs, rig.options, 85, out.filePath("joined.jpg"), QStringLiteral("convert"));
    QCOMPARE(plan.places, places);
    QCOMPARE(plan.joinedSize, joined);
    const std::optional<JoinOutcome> outcome = rig.run();
    QCOMPARE(outcome->status, JoinOutcome::Status::Done);
    QCOMPARE(PictureSizeOf(outcome->outputPath), joined);
}

void TestJoinPlan::longestSideKeepsTheJoinWithinIt_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<QList<Picture>>("pictures");
    QTest::addColumn<int>("maxSide");
    QTest::addColumn<QSize>("fullSize");

    const auto side = int(Orientation::Horizontal);
    const auto stacked = int(Orientation::Vertical);
    // Sides of 7 and 3 pixels make every picture round on its own, so that the sum could pass the limit.
    const QList<Picture> mixed{{{301, 207}}, {{203, 297}}, {{157, 211}, 6}};
    QTest::newRow("side by side, width is the longest") << side << Arrangement{} << mixed << 250 << QSize(715, 297);
    QTest::newRow("stacked, height is the longest") << stacked << Arrangement{} << mixed << 333 << QSize(301, 661);
    QTest::newRow("grid of two per row, spacing and border")
        << side << Arrangement{SizeMatching::Match, Alignment::Center, 17, 9, 2} << mixed << 199 << QSize(370, 349);
    QTest::newRow("stacked grid, columns of two")
        << stacked << Arrangement{SizeMatching::Keep, Alignment::End, 5, 0, 2} << mixed << 101 << QSize(517, 509);
    // Never enlarged: a limit above the join leaves it as it is.
    QTest::newRow("limit above the join") << side << Arrangement{} << mixed << 5000 << QSize(715, 297);
}

// The whole join is scaled down so that neither side passes the limit and the longest comes close
// to it, whatever the percentage says, and the tool writes exactly the planned size.
void TestJoinPlan::longestSideKeepsTheJoinWithinIt()
{
    QFETCH(int, orientation);
    QFETCH(Arrangement, arrangement);
    QFETCH(QList<Picture>, pictures);
    QFETCH(int, maxSide);
    QFETCH(QSize, fullSize);
    QTemporaryDir in;
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.options.orientation = Orientation(orientation);
    rig.options.layout = arrangement.layout();
    const QList<MeasuredInput> inputs = MeasuredPictures(in, pictures, rig.files);
    const QSize full = PlanJoin(inputs, rig.options, 85, QString(), QString()).joinedSize;
    QCOMPARE(full, fullSize);
    // The percentage plays no part once a longest side is set.
    rig.options.reduce = true;
    rig.options.reducePercent = 10;
    rig.options.maxSide = maxSide;

    const JoinPlan plan = PlanJoin(inputs, rig.options, 85, out.filePath("joined.jpg"), QStringLiteral("convert"));
    const int longest = std::max(plan.joinedSize.width(), plan.joinedSize.height());
    if (std::max(full.width(), full.height()) <= maxSide) {
        QCOMPARE(plan.joinedSize, full);
        QVERIFY(!plan.reduction);
    } else {
        QVERIFY2(longest <= maxSide && longest >= maxSide - 3, qPrintable(QString::number(longest)));
        // The shape stays: the other side shrinks by the same factor, within the rounding of a few pictures.
        const bool wide = full.width() >= full.height();
        const double factor = double(longest) / std::max(full.width(), full.height());
        const int shorter = wide ? plan.joinedSize.height() : plan.joinedSize.width();
        QVERIFY(std::abs(shorter - factor * std::min(full.width(), full.height())) <= 3);
    }
    const std::optional<JoinOutcome> outcome = rig.run();
    QCOMPARE(outcome->status, JoinOutcome::Status::Done);
    QCOMPARE(rig.lastPlan()->joinedSize, plan.joinedSize);
    QCOMPARE(PictureSizeOf(outcome->outputPath), plan.joinedSize);
}

// A file that is no picture has no size the plan could know; the tool decides on it (and fails).
void TestJoinPlan::unreadableInputHasNoPlace()
{
    QTemporaryDir in;
    const QString text = WriteTestFile(in.filePath("notes.jpg"), "shopping list\n");
    const QString photo = MakeJpeg(in.filePath("a.jpg"), QSize(40, 30));
    JoinOptions options;
    const JoinPlan plan = PlanJoin({MeasureInput(photo), MeasureInput(text), MeasureInput(photo)}, options, 0,
                                   in.filePath("joined.jpg"), QStringLiteral("convert"));
    QCOMPARE(plan.places, (QList<QRect>{{0, 0, 40, 30}, {40, 0, 0, 0}, {40, 0, 40, 30}}));
    QCOMPARE(plan.joinedSize, QSize(80, 30));
    QCOMPARE(plan.quality, 1);
}

// The process gets the staged argument; the text shows the user's own path.
void TestJoinPlan::commandTextAndArgumentsComeFromOneDescription()
{
    QTemporaryDir in;
    const QString photo = MakeJpeg(in.filePath("a b.jpg"), QSize(40, 30));
    JoinOptions options;
    options.orientation = Orientation::Vertical;
    MeasuredInput first = MeasureInput(photo);
    MeasuredInput second = first;
    first.toolArgument = QStringLiteral("/t/1.jpg[0]");
    second.toolArgument = QStringLiteral("/t/2.jpg[0]");
    const JoinPlan plan = PlanJoin({first, second}, options, 90, QStringLiteral("/o/joined.jpg"), QStringLiteral("/t/convert"));
    QCOMPARE(plan.command.arguments(),
             QStringList({"-append", "/t/1.jpg[0]", "/t/2.jpg[0]", "-auto-orient", "-profile", "srgb.icc", "-colorspace", "sRGB",
                          "-background", "white", "-alpha", "remove", "-strip", "-type", "TrueColor", "-quality", "90",
                          "/o/joined.jpg"}));
    QCOMPARE(plan.command.text(), QStringLiteral("\"/t/convert\" -append \"%1\"   \"%1\"    -auto-orient -profile srgb.icc "
                                                 "-colorspace sRGB -background white -alpha remove -strip "
                                                 "-type TrueColor -quality 90 \"/o/joined.jpg\"")
                                      .arg(photo));
}

QTEST_GUILESS_MAIN(TestJoinPlan)
#include "test_joinplan.moc"
