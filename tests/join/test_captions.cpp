// Qt
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "join/captionfont.h"
#include "join/joinenvironment.h"
#include "join/toolcommand.h"
#include "support/enginefixtures.h"
#include "support/joinrig.h"
#include "support/picturecompare.h"
#include "support/testpictures.h"

using namespace tessaline;

namespace {
// The text the tool draws for text in a band of width x 40 white pixels, read back from its file.
QImage DrawnCaption(const QString& text, int width, const QString& folder,
                    const QString& fontPath = QLatin1String(kCaptionFontPaths[0]))
{
    ToolCommand command(JoinEnvironment().toolSource);
    command.addCanvas(QSize(width, 40));
    command.addCaption(text, QRect(0, 0, width, 40), QStringLiteral("#000000"), 24, fontPath);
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

// Captions are drawn as the text stands, whatever the file's name asks of the tool, and cut in the
// middle to fit their band. (Where they lie: test_arrangedjoin.)
class TestCaptions : public QObject
{
    Q_OBJECT

private slots:
    void hostileTextDrawnAsItStands_data();
    void hostileTextDrawnAsItStands();
    void longTextCutInTheMiddle();
    void fontCoversEveryCharacter_data();
    void fontCoversEveryCharacter();
    void longestSideBelowTheBandsIsRefused();
};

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
    const QRect ink = InkIn(drawn, drawn.rect(), Qt::white);
    const int width = CaptionTextWidth(text, 24, QLatin1String(kCaptionFontPaths[0]));
    QVERIFY2(std::abs(ink.width() - width) <= 4, qPrintable(QStringLiteral("drawn %1 wide, measured %2").arg(ink.width()).arg(width)));
    QVERIFY2(ink.height() <= 26, qPrintable(QStringLiteral("drawn %1 high").arg(ink.height())));
}

// A text wider than its band keeps its start and its end, "…" between them, within the band; one
// that fits stays whole. The measure is the tool's own: what it draws fits too.
void TestCaptions::longTextCutInTheMiddle()
{
    const QString name = QStringLiteral("a holiday in the mountains, day three, the lake.jpg");
    QCOMPARE(ElidedInTheMiddle(QStringLiteral("a.jpg"), 24, 200, QLatin1String(kCaptionFontPaths[0])), QStringLiteral("a.jpg"));
    const QString cut = ElidedInTheMiddle(name, 24, 200, QLatin1String(kCaptionFontPaths[0]));
    QVERIFY(cut.contains(QChar(0x2026)));
    QVERIFY(cut.startsWith(QStringLiteral("a holi")));
    QVERIFY(cut.endsWith(QStringLiteral("lake.jpg")));
    QVERIFY(CaptionTextWidth(cut, 24, QLatin1String(kCaptionFontPaths[0])) <= 200);
    QVERIFY(CaptionTextWidth(cut, 24, QLatin1String(kCaptionFontPaths[0])) > 170);

    QTemporaryDir folder;
    const QImage drawn = DrawnCaption(cut, 200, folder.path());
    QVERIFY(!drawn.isNull());
    const QRect ink = InkIn(drawn, drawn.rect(), Qt::white);
    QVERIFY(ink.left() > 0 && ink.right() < 199);
}

void TestCaptions::fontCoversEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("font"); // in kCaptionFontPaths
    QTest::newRow("Latin and Cyrillic") << QStringLiteral("Zoë и Юрий.jpg") << 0;
    QTest::newRow("Latin, Cyrillic and CJK") << QStringLiteral("Zoë Юрий 東京の夜.jpg") << 1;
    QTest::newRow("Korean") << QStringLiteral("서울.jpg") << 1;
}

// Each caption is drawn in the first caption font that has all its characters, by the tool as
// wide as that font measures it: a character without a glyph would be drawn as a box of another
// width, and one drawn in another font too.
void TestCaptions::fontCoversEveryCharacter()
{
    QFETCH(QString, text);
    QFETCH(int, font);
    const QString fontPath = CaptionFontFor(text);
    QCOMPARE(fontPath, QLatin1String(kCaptionFontPaths[font]));
    QTemporaryDir folder;
    const QImage drawn = DrawnCaption(text, 600, folder.path(), fontPath);
    QVERIFY2(!drawn.isNull(), "the tool failed or complained");
    const QRect ink = InkIn(drawn, drawn.rect(), Qt::white);
    const int width = CaptionTextWidth(text, 24, fontPath);
    QVERIFY2(std::abs(ink.width() - width) <= 4, qPrintable(QStringLiteral("drawn %1 wide, measured %2").arg(ink.width()).arg(width)));
}

// Bands keep their height when the pictures are scaled: a longest side that the two bands of a
// stacked join pass alone refuses the join rather than writing a picture beyond it.
void TestCaptions::longestSideBelowTheBandsIsRefused()
{
    QTemporaryDir folder;
    JoinRig rig(folder.filePath(QStringLiteral("out")));
    QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("out"))));
    rig.files << MakeJpeg(folder.filePath(QStringLiteral("a.jpg")), QSize(200, 100))
              << MakeJpeg(folder.filePath(QStringLiteral("b.jpg")), QSize(200, 100));
    rig.options.orientation = Orientation::Vertical;
    rig.options.layout.captions = CaptionKind::Number;
    rig.options.layout.captionSize = 24;
    rig.options.maxSide = 60;
    const std::optional<JoinOutcome> outcome = rig.run();
    QCOMPARE(outcome->status, JoinOutcome::Status::Refused);
    QVERIFY2(outcome->message.startsWith(QStringLiteral("The joined picture cannot keep within a longest side of 60 pixels")),
             qPrintable(outcome->message));
    QVERIFY(EntriesOf(folder.filePath(QStringLiteral("out"))).isEmpty());
}

QTEST_GUILESS_MAIN(TestCaptions)
#include "test_captions.moc"
