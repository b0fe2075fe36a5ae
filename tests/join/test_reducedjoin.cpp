// Qt
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "join/joinenvironment.h"
#include "join/reducedread.h"
#include "support/enginefixtures.h"
#include "support/joinrig.h"
#include "support/photopictures.h"
#include "support/picturecompare.h"
#include "support/testpictures.h"

using namespace tessaline;

namespace {
// The size the image tool decodes a JPEG at when given this size hint.
QSize DecodedSize(const QString& jpeg, QSize hint)
{
    QProcess tool;
    tool.start(JoinEnvironment().toolSource, {QStringLiteral("-define"),
                                              QStringLiteral("jpeg:size=%1x%2").arg(hint.width()).arg(hint.height()),
                                              jpeg + QStringLiteral("[0]"), QStringLiteral("-format"),
                                              QStringLiteral("%wx%h"), QStringLiteral("info:")});
    tool.waitForFinished(-1);
    const QStringList sides = QString::fromLatin1(tool.readAllStandardOutput()).split(QLatin1Char('x'));
    return sides.size() == 2 ? QSize(sides[0].toInt(), sides[1].toInt()) : QSize();
}

// The command reduced joins ran before they decoded at reduced scales: every picture read whole,
// then each turned, converted and reduced by the percentage.
QString JoinAsBefore(const QStringList& inputs, Orientation orientation, int percent, const QString& output)
{
    QStringList arguments{orientation == Orientation::Vertical ? QStringLiteral("-append") : QStringLiteral("+append")};
    for (const QString& input : inputs)
        arguments << input + QStringLiteral("[0]");
    arguments << QStringLiteral("-auto-orient") << QStringLiteral("-colorspace") << QStringLiteral("sRGB")
              << QStringLiteral("-resize") << QString::number(percent) + QLatin1Char('%') << QStringLiteral("-quality")
              << QStringLiteral("95") << output;
    QProcess tool;
    tool.start(JoinEnvironment().toolSource, arguments);
    tool.waitForFinished(-1);
    if (tool.exitCode() != 0)
        QTest::qFail(tool.readAllStandardError().constData(), __FILE__, __LINE__);
    return output;
}
}

class TestReducedJoin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readPlan_data();
    void readPlan();
    void sameSizesAsBefore_data();
    void sameSizesAsBefore();

private:
    QTemporaryDir m_pictures;
    QStringList m_inputs;
};

// Photographs of mixed sizes with odd sides and qualities, a photo that viewers turn a quarter, and
// a picture that is not a JPEG. Decoding at a reduced scale filters otherwise than resizing the whole
// picture does, which shows most on detail at one pixel, so the photos have the detail of camera
// pictures rather than drawn lines.
void TestReducedJoin::initTestCase()
{
    m_inputs << MakePhotoJpeg(m_pictures.filePath("wide.jpg"), QSize(333, 201), 90)
             << MakePhotoJpeg(m_pictures.filePath("strip.jpg"), QSize(517, 97), 70)
             << MakePhotoJpeg(m_pictures.filePath("large.jpg"), QSize(1601, 1203), 95)
             << MakeOrientedJpeg(m_pictures.filePath("turned.jpg"), QSize(120, 90), 6);
    QImage png(80, 60, QImage::Format_RGB32);
    png.fill(Qt::darkGreen);
    QVERIFY(png.save(m_pictures.filePath("plain.png")));
    m_inputs << m_pictures.filePath("plain.png");
}

void TestReducedJoin::readPlan_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<bool>("turned");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("decoded");
    QTest::addColumn<bool>("averaging");
    // decoded: what the tool makes of the hint, in stored orientation; empty for no hint. averaging:
    // what is left to do is less than halving, and not nothing.
    QTest::newRow("half") << QSize(800, 600) << false << 50 << QSize(400, 300) << QSize(400, 300) << false;
    QTest::newRow("40%: from a half") << QSize(800, 600) << false << 40 << QSize(320, 240) << QSize(400, 300) << true;
    QTest::newRow("30%: from 3/8") << QSize(800, 600) << false << 30 << QSize(240, 180) << QSize(300, 225) << true;
    QTest::newRow("13%: from a quarter") << QSize(800, 600) << false << 13 << QSize(104, 78) << QSize(200, 150) << true;
    QTest::newRow("1%: from an eighth") << QSize(800, 600) << false << 1 << QSize(8, 6) << QSize(100, 75) << false;
    QTest::newRow("odd sides at half") << QSize(333, 201) << false << 50 << QSize(167, 101) << QSize(167, 101) << false;
    QTest::newRow("turned, 13%") << QSize(333, 201) << true << 13 << QSize(26, 43) << QSize(84, 51) << true;
    QTest::newRow("tiny at half") << QSize(7, 5) << false << 50 << QSize(4, 3) << QSize(4, 3) << false;
    QTest::newRow("99%: whole") << QSize(800, 600) << false << 99 << QSize(792, 594) << QSize() << false;
    QTest::newRow("150%: whole") << QSize(800, 600) << false << 150 << QSize(1200, 900) << QSize() << false;
    QTest::newRow("1% leaves no pixels") << QSize(30, 20) << false << 1 << QSize() << QSize() << false;
}

void TestReducedJoin::readPlan()
{
    QFETCH(QSize, stored);
    QFETCH(bool, turned);
    QFETCH(int, percent);
    QFETCH(QSize, size);
    QFETCH(QSize, decoded);
    QFETCH(bool, averaging);
    const ReducedRead read = PlanReducedRead(stored, turned, percent);
    QCOMPARE(read.size, size);
    QCOMPARE(read.averagingSuffices, averaging);
    QCOMPARE(read.decodeHint.isEmpty(), decoded.isEmpty());
    if (decoded.isEmpty())
        return;
    const QString jpeg = m_pictures.filePath(QStringLiteral("plan-%1x%2.jpg").arg(stored.width()).arg(stored.height()));
    if (!QFile::exists(jpeg))
        MakeJpeg(jpeg, stored);
    QCOMPARE(DecodedSize(jpeg, read.decodeHint), decoded);
}

void TestReducedJoin::sameSizesAsBefore_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("percent");
    for (const int percent : {1, 13, 40, 50, 99, 150}) {
        QTest::addRow("side by side, %d%%", percent) << int(Orientation::Horizontal) << percent;
        QTest::addRow("stacked, %d%%", percent) << int(Orientation::Vertical) << percent;
    }
}

// Every picture keeps the size it had, so the joined picture does too, and the pixels stay close.
void TestReducedJoin::sameSizesAsBefore()
{
    QFETCH(int, orientation);
    QFETCH(int, percent);
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.options = JoinOptions{Orientation(orientation), true, percent, QualityMode::Fixed, 95, OutputMode::ThisFolder,
                             out.path(), {}};
    rig.files = m_inputs;
    rig.run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QCOMPARE(rig.commandLine().contains("-define jpeg:size="), percent <= 50);
    const QString joined = out.filePath("joined.jpg");
    const QString before = JoinAsBefore(m_inputs, Orientation(orientation), percent, out.filePath("before.jpg"));
    QCOMPARE(PictureSizeOf(joined), PictureSizeOf(before));
    const double psnr = PsnrBetween(before, joined);
    QVERIFY2(psnr >= 35.0, qPrintable(QStringLiteral("PSNR %1 dB").arg(psnr)));
}

QTEST_MAIN(TestReducedJoin)
#include "test_reducedjoin.moc"
