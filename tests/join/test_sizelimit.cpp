// Qt
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "join/joinplan.h"
#include "support/enginefixtures.h"
#include "support/joinrig.h"
#include "support/photopictures.h"
#include "support/testpictures.h"

using namespace tessaline;

namespace {
constexpr int kChosenQuality = 90;

// The bytes of the join of the photos at a fixed quality, without a limit.
qint64 BytesAtQuality(const QStringList& photos, int quality)
{
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.files = photos;
    rig.options.fixedQuality = quality;
    const std::optional<JoinOutcome> outcome = rig.run();
    if (!outcome || outcome->status != JoinOutcome::Status::Done)
        return -1;
    return QFileInfo(outcome->outputPath).size();
}
}

// A size limit: the highest quality up to the chosen one whose file fits, found by the program from
// the joined pixels; a join that cannot fit even at the lowest quality writes nothing.
class TestSizeLimit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_in.isValid());
        m_photos << MakePhotoJpeg(m_in.filePath("a.jpg"), QSize(320, 240)) << MakePhotoJpeg(m_in.filePath("b.jpg"), QSize(240, 320));
        m_bytesAt40 = BytesAtQuality(m_photos, 40);
        m_bytesAtChosen = BytesAtQuality(m_photos, kChosenQuality);
        QVERIFY(m_bytesAt40 > 0 && m_bytesAtChosen > m_bytesAt40);
    }

    void limitThatFitsAtSomeQuality_data()
    {
        QTest::addColumn<int>("part"); // the limit between quality 40's bytes (0) and the chosen quality's (100)
        QTest::newRow("just above quality 40") << 2;
        QTest::newRow("half way") << 50;
        QTest::newRow("just below the chosen quality") << 97;
    }
    void limitThatFitsAtSomeQuality()
    {
        QFETCH(int, part);
        const qint64 limit = m_bytesAt40 + (m_bytesAtChosen - m_bytesAt40) * part / 100;
        QTemporaryDir out;
        JoinRig rig(out.path());
        rig.files = m_photos;
        rig.options.fixedQuality = kChosenQuality;
        rig.options.maxBytes = limit;
        const std::optional<JoinOutcome> outcome = rig.run();
        QCOMPARE(outcome->status, JoinOutcome::Status::Done);
        QVERIFY(QFileInfo(outcome->outputPath).size() <= limit);
        const int quality = ToolQualityOf(outcome->outputPath);
        QCOMPARE(outcome->limitedQuality, std::optional<int>(quality));
        QVERIFY2(quality >= 40 && quality < kChosenQuality, qPrintable(QString::number(quality)));
        QVERIFY(BytesAtQuality(m_photos, quality + 1) > limit);
    }

    // A limit the chosen quality fits never raises the quality.
    void limitAboveTheChosenQualityKeepsIt()
    {
        QTemporaryDir out;
        JoinRig rig(out.path());
        rig.files = m_photos;
        rig.options.fixedQuality = kChosenQuality;
        rig.options.maxBytes = m_bytesAtChosen * 10;
        const std::optional<JoinOutcome> outcome = rig.run();
        QCOMPARE(outcome->status, JoinOutcome::Status::Done);
        QCOMPARE(ToolQualityOf(outcome->outputPath), kChosenQuality);
    }

    void limitBelowTheSmallestIsRefused()
    {
        QTemporaryDir out;
        JoinRig rig(out.path());
        rig.files = m_photos;
        rig.options.maxBytes = 1000;
        const std::optional<JoinOutcome> outcome = rig.run();
        QCOMPARE(outcome->status, JoinOutcome::Status::Refused);
        QVERIFY2(outcome->message.contains(QStringLiteral("even at the lowest quality, more than the limit of 1 KB")),
                 qPrintable(outcome->message));
        QVERIFY(outcome->message.contains(QStringLiteral("a longest side of at most")));
        QVERIFY(EntriesOf(out.path()).isEmpty());
        QVERIFY(rig.tempFiles().isEmpty() || !rig.tempFiles().join(' ').contains(QStringLiteral(".jpg")));
    }

    // Finding the quality holds every block of the joined picture: a machine without the memory
    // for them refuses before the tool runs, though the tool itself could spill to disk.
    void limitBeyondTheEncodingsMemoryIsRefused()
    {
        QTemporaryDir out;
        JoinRig rig(out.path());
        rig.environment.machineCapacity = [](const QString&) { return MachineCapacity{512 * 1024, 1LL << 30}; };
        rig.files = m_photos;
        rig.options.maxBytes = m_bytesAtChosen;
        const std::optional<JoinOutcome> outcome = rig.run();
        QCOMPARE(outcome->status, JoinOutcome::Status::Refused);
        QCOMPARE(outcome->message, QStringLiteral("Finding the quality that keeps the joined picture of 560 x 320 pixels "
                                                  "within its size limit needs about 2 MiB of memory, but only 1 MiB is "
                                                  "free. Close other programs, or set a longest side."));
        QVERIFY(EntriesOf(out.path()).isEmpty());
    }

    // The lossless engine copies blocks and cannot aim at a size: a join with a limit goes to the tool.
    void limitSendsTheJoinToTheTool()
    {
        QTemporaryDir out;
        JoinRig rig(out.path());
        rig.files = QStringList{m_photos.first(), m_photos.first()};
        rig.options.qualityMode = QualityMode::SmartDetect;
        rig.options.maxBytes = m_bytesAtChosen * 10;
        const std::optional<JoinOutcome> outcome = rig.run();
        QCOMPARE(outcome->status, JoinOutcome::Status::Done);
        QCOMPARE(outcome->plan->engine, JoinEngineKind::ImageTool);
        QCOMPARE(outcome->plan->losslessRefusal, QStringLiteral("a size limit is set"));
    }

private:
    QTemporaryDir m_in;
    QStringList m_photos;
    qint64 m_bytesAt40 = 0;
    qint64 m_bytesAtChosen = 0;
};

QTEST_GUILESS_MAIN(TestSizeLimit)
#include "test_sizelimit.moc"
