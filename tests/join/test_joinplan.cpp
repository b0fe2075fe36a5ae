// Qt
#include <QTemporaryDir>
#include <QTest>

// Local
#include "join/joinplan.h"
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
}
Q_DECLARE_METATYPE(Picture)

// The plan says how large the joined picture is and where each picture lands before the tool
// runs; the tool must then write exactly that size.
class TestJoinPlan : public QObject
{
    Q_OBJECT

private slots:
    void placesAndSizeMatchTheTool_data();
    void placesAndSizeMatchTheTool();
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
    QCOMPARE(rig.job().lastPlan()->joinedSize, plan.joinedSize);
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
    const JoinPlan plan = PlanJoin({MeasureInput(photo), MeasureInput(photo)}, options, 90, QStringLiteral("/o/joined.jpg"),
                                   QStringLiteral("/t/convert"), {QStringLiteral("/t/1.jpg[0]"), QStringLiteral("/t/2.jpg[0]")});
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
