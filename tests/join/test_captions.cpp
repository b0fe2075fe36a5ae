// Qt
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "join/captionfont.h"
#include "join/joinenvironment.h"
#include "join/joinplan.h"
#include "support/joinrig.h"
#include "support/testpictures.h"

using namespace tessaline;

Q_DECLARE_METATYPE(tessaline::JoinLayout)

namespace {
// Pixels darker than this on a white band are the captions' ink; JPEG rings a little around it.
constexpr int kInk = 128;

// The smallest rectangle holding the ink in area of a picture with a white background.
QRect InkIn(const QImage& image, QRect area)
{
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < kInk)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// The text the tool draws for text in a band of width x 40 white pixels, read back from its file.
QImage DrawnCaption(const QString& text, int width, const QString& folder)
{
    ToolCommand command(JoinEnvironment().toolSource);
    command.addCanvas(QSize(width, 40));
    command.addCaption(text, QRect(0, 0, width, 40), QStringLiteral("#000000"), 24, QLatin1String(kCaptionFontPath));
    const QString written = folder + QStringLiteral("/caption.png");
    command.addQualityAndOutput(100, written);
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.start(command.program(), command.arguments());
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0 || !tool.readAllStandardError().isEmpty())
        return {};
    return QImage(written);
}
}

// Captions lie in bands of the background under their pictures, as the plan places them, and are
// drawn as the text stands, whatever the file's name asks of the tool.
class TestCaptions : public QObject
{
    Q_OBJECT

private slots:
    void bandsWhereThePlanSays_data();
    void bandsWhereThePlanSays();
    void hostileTextDrawnAsItStands_data();
    void hostileTextDrawnAsItStands();
    void longTextCutInTheMiddle();
};

void TestCaptions::bandsWhereThePlanSays_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("reducePercent"); // 0: full size
    QTest::addColumn<int>("maxSide");       // 0: none
    QTest::addColumn<JoinLayout>("layout");

    JoinLayout plain;
    plain.captions = CaptionKind::Name;
    JoinLayout grid = plain;
    grid.matching = SizeMatching::Match;
    grid.alignment = Alignment::Center;
    grid.spacing = 6;
    grid.border = 4;
    grid.columns = 2;
    grid.captionSize = 16;
    JoinLayout stacked = plain;
    stacked.alignment = Alignment::End;
    stacked.spacing = 10;
    stacked.captions = CaptionKind::Number;
    JoinLayout stems = plain;
    stems.captions = CaptionKind::Stem;
    stems.border = 8;
    QTest::newRow("side by side, names") << int(Orientation::Horizontal) << 0 << 0 << plain;
    QTest::newRow("rows of two, matched, centred, spacing, border") << int(Orientation::Horizontal) << 0 << 0 << grid;
    QTest::newRow("stacked, at the end, numbers, reduced 50 %") << int(Orientation::Vertical) << 50 << 0 << stacked;
    QTest::newRow("longest side, names without extension") << int(Orientation::Horizontal) << 0 << 300 << stems;
}

void TestCaptions::bandsWhereThePlanSays()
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
    rig.options.fixedQuality = 100;
    rig.options.layout = layout;
    const QList<QColor> colours{QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 50, 220)};
    const QList<QSize> sizes{{240, 160}, {120, 200}, {180, 180}};
    for (qsizetype i = 0; i < colours.size(); ++i)
        rig.files << MakeFlatJpeg(in.filePath(QStringLiteral("photo%1.jpg").arg(i)), sizes[i], colours[i]);

    const std::optional<JoinOutcome> outcome = rig.run();
    QCOMPARE(outcome->status, JoinOutcome::Status::Done);
    const JoinPlan& plan = *rig.lastPlan();
    QCOMPARE(plan.engine, JoinEngineKind::ImageTool);
    const QImage joined(outcome->outputPath);
    QCOMPARE(joined.size(), plan.joinedSize);
    QCOMPARE(plan.captions.size(), colours.size());
    for (qsizetype i = 0; i < colours.size(); ++i) {
        const QRect band = plan.captions[i].band;
        QCOMPARE(band.topLeft(), plan.places[i].bottomLeft() + QPoint(0, 1));
        QCOMPARE(band.width(), plan.places[i].width());
        QVERIFY(!plan.captions[i].text.isEmpty());
        const QRect ink = InkIn(joined, band);
        QVERIFY2(!ink.isEmpty(), qPrintable(QStringLiteral("caption %1 has no text").arg(i)));
        // Centred, with the background left around the text.
        QVERIFY2(std::abs(ink.center().x() - band.center().x()) <= 3,
                 qPrintable(QStringLiteral("caption %1's text is centred on %2, its band on %3").arg(i).arg(ink.center().x()).arg(band.center().x())));
        QVERIFY(ink.top() > band.top() && ink.bottom() < band.bottom());
        QVERIFY(ink.left() > band.left() && ink.right() < band.right());
    }
}

void TestCaptions::hostileTextDrawnAsItStands_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a file to read") << QStringLiteral("@SECRET");
    QTest::newRow("escapes of the picture's data") << QStringLiteral("%[exif:*]%w 100%%");
    QTest::newRow("a line break, a backslash, quotes") << QStringLiteral("it's \"a\\nb\\\\\"");
}

// The text drawn is as wide as the text itself measures, on one line: a text that the tool
// expanded, read from a file or broke into lines would be narrower, wider or higher.
void TestCaptions::hostileTextDrawnAsItStands()
{
    QFETCH(QString, text);
    QTemporaryDir folder;
    // What the tool would draw if it read the file that the text names.
    QFile secret(folder.filePath(QStringLiteral("SECRET")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("a much longer text than the caption's own, which must never be drawn");
    secret.close();

    const QImage drawn = DrawnCaption(text, 600, folder.path());
    QVERIFY2(!drawn.isNull(), "the tool failed or complained");
    const QRect ink = InkIn(drawn, drawn.rect());
    const int width = CaptionTextWidth(text, 24);
    QVERIFY2(std::abs(ink.width() - width) <= 4, qPrintable(QStringLiteral("drawn %1 wide, measured %2").arg(ink.width()).arg(width)));
    QVERIFY2(ink.height() <= 26, qPrintable(QStringLiteral("drawn %1 high").arg(ink.height())));
}

// A text wider than its band keeps its start and its end, "…" between them, within the band; one
// that fits stays whole. The measure is the tool's own: what it draws fits too.
void TestCaptions::longTextCutInTheMiddle()
{
    const QString name = QStringLiteral("a holiday in the mountains, day three, the lake.jpg");
    QCOMPARE(ElidedInTheMiddle(QStringLiteral("a.jpg"), 24, 200), QStringLiteral("a.jpg"));
    const QString cut = ElidedInTheMiddle(name, 24, 200);
    QVERIFY(cut.contains(QChar(0x2026)));
    QVERIFY(cut.startsWith(QStringLiteral("a holi")));
    QVERIFY(cut.endsWith(QStringLiteral("lake.jpg")));
    QVERIFY(CaptionTextWidth(cut, 24) <= 200);
    QVERIFY(CaptionTextWidth(cut, 24) > 170);

    QTemporaryDir folder;
    const QImage drawn = DrawnCaption(cut, 200, folder.path());
    QVERIFY(!drawn.isNull());
    const QRect ink = InkIn(drawn, drawn.rect());
    QVERIFY(ink.left() > 0 && ink.right() < 199);
}

QTEST_GUILESS_MAIN(TestCaptions)
#include "test_captions.moc"
