// Qt
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "join/captionfont.h"
#include "join/joinenvironment.h"
#include "join/toolcommand.h"
#include "support/picturecompare.h"

using namespace tessaline;

namespace {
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

// Captions are drawn as the text stands, whatever the file's name asks of the tool, and cut in the
// middle to fit their band. (Where they lie: test_arrangedjoin.)
class TestCaptions : public QObject
{
    Q_OBJECT

private slots:
    void hostileTextDrawnAsItStands_data();
    void hostileTextDrawnAsItStands();
    void longTextCutInTheMiddle();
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
    const QRect ink = InkIn(drawn, drawn.rect(), Qt::white);
    QVERIFY(ink.left() > 0 && ink.right() < 199);
}

QTEST_GUILESS_MAIN(TestCaptions)
#include "test_captions.moc"
