// Qt
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Local
#include "join/machinecapacity.h"
#include "join/joinrefusals.h"
#include "support/craftedpictures.h"
#include "support/enginefixtures.h"
#include "support/joinrig.h"
#include "support/testpictures.h"

using namespace tessaline;

namespace {
constexpr qint64 kMiB = 1024 * 1024;

// A job that is told the machine can give it just this.
void GiveCapacity(JoinRig& rig, qint64 memoryBytes, qint64 diskBytes)
{
    rig.environment.machineCapacity = [=](const QString&) { return MachineCapacity{memoryBytes, diskBytes}; };
}
}

class TestJoinMemory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void memoryFromSystemFiles_data();
    void memoryFromSystemFiles();
    void marginForTheRest();
    void diskIsTheFolderFreeSpace();
    void joinBeyondMemorySpillsToDisk_data();
    void joinBeyondMemorySpillsToDisk();
    void joinThatFitsNeitherIsRefused_data();
    void joinThatFitsNeitherIsRefused();
    void killedToolIsReportedAsLackOfMemory();
    void hostileJpegsAreRefusedByNameWithinBoundedMemory_data();
    void hostileJpegsAreRefusedByNameWithinBoundedMemory();

private:
    QTemporaryDir m_pictures;
    QStringList m_photos;
};

void TestJoinMemory::initTestCase()
{
    for (int i = 0; i < 4; ++i)
        m_photos << MakeJpeg(m_pictures.filePath(QStringLiteral("photo%1.jpg").arg(i)), QSize(800, 600));
}

void TestJoinMemory::memoryFromSystemFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<qint64>("available");
    // Each entry is "path=content" under the system root; MemAvailable is 4 GiB in every row.
    QTest::newRow("no cgroup") << QStringList{} << 4096 * kMiB;
    QTest::newRow("cgroup v2 without a limit")
        << QStringList{"proc/self/cgroup=0::/app", "sys/fs/cgroup/app/memory.max=max"} << 4096 * kMiB;
    // Inactive file cache is what the kernel drops first: 300 MiB used, 100 MiB of it such cache.
    QTest::newRow("cgroup v2 limit")
        << QStringList{"proc/self/cgroup=0::/app", "sys/fs/cgroup/app/memory.max=1073741824",
                       "sys/fs/cgroup/app/memory.current=314572800",
                       "sys/fs/cgroup/app/memory.stat=anon 1\ninactive_file 104857600\nactive_file 5"}
        << 824 * kMiB;
    QTest::newRow("cgroup v2 parent tighter")
        << QStringList{"proc/self/cgroup=0::/app/job", "sys/fs/cgroup/app/job/memory.max=max",
                       "sys/fs/cgroup/app/memory.max=536870912", "sys/fs/cgroup/app/memory.current=0"}
        << 512 * kMiB;
    QTest::newRow("cgroup v2 over its limit")
        << QStringList{"proc/self/cgroup=0::/app", "sys/fs/cgroup/app/memory.max=1048576",
                       "sys/fs/cgroup/app/memory.current=2097152"}
        << qint64(0);
    QTest::newRow("cgroup v1 limit")
        << QStringList{"proc/self/cgroup=4:memory:/box\n0::/", "sys/fs/cgroup/memory/box/memory.limit_in_bytes=629145600",
                       "sys/fs/cgroup/memory/box/memory.usage_in_bytes=104857600",
                       "sys/fs/cgroup/memory/memory.limit_in_bytes=9223372036854771712"}
        << 500 * kMiB;
}

void TestJoinMemory::memoryFromSystemFiles()
{
    QFETCH(QStringList, files);
    QFETCH(qint64, available);
    QTemporaryDir root;
    files << "proc/meminfo=MemTotal:       8388608 kB\nMemFree:  1 kB\nMemAvailable:    4194304 kB\n";
    for (const QString& file : files) {
        const QString path = root.filePath(file.section('=', 0, 0));
        QDir().mkpath(QFileInfo(path).path());
        WriteTestFile(path, file.section('=', 1).toUtf8());
    }
    QCOMPARE(ReadMachineCapacity(root.path(), root.path()).memoryBytes, MemoryAfterMargin(available));
}

void TestJoinMemory::marginForTheRest()
{
    QCOMPARE(MemoryAfterMargin(8192 * kMiB), 7168 * kMiB);
    QCOMPARE(MemoryAfterMargin(512 * kMiB), 384 * kMiB);
    QCOMPARE(MemoryAfterMargin(100 * kMiB), qint64(0));
}

void TestJoinMemory::diskIsTheFolderFreeSpace()
{
    const SmallFileSystem small(4096, 1024);
    const qint64 free = ReadMachineCapacity(small.path()).diskBytes;
    QVERIFY2(free > 2900 * 1024 && free <= 3072 * 1024, qPrintable(QString::number(free)));
}

void TestJoinMemory::joinBeyondMemorySpillsToDisk_data()
{
    QTest::addColumn<qint64>("memory");
    QTest::addColumn<bool>("spills");
    // The join of four 800x600 photos side by side needs about 30 MiB.
    QTest::newRow("memory for all of it") << 1024 * kMiB << false;
    QTest::newRow("memory for a tenth") << 3 * kMiB << true;
}

// Pixels beyond the tool's memory limit go to a file in the job's folder, and the join completes.
void TestJoinMemory::joinBeyondMemorySpillsToDisk()
{
    QFETCH(qint64, memory);
    QFETCH(bool, spills);
    QTemporaryDir out;
    JoinRig rig(out.path());
    GiveCapacity(rig, memory, 1024 * kMiB);
    rig.files = m_photos;
    bool spilled = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (const QString& jobFolder : rig.tempFiles()) {
            const QStringList cacheFiles = QDir(rig.temp.filePath(jobFolder)).entryList({"magick-*"}, QDir::Files);
            spilled = spilled || !cacheFiles.isEmpty();
        }
    });
    watch.start(1);
    rig.run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QCOMPARE(PictureSizeOf(out.filePath("joined.jpg")), QSize(3200, 600));
    QCOMPARE(spilled, spills);
    QVERIFY(rig.tempFiles().isEmpty());
}

void TestJoinMemory::joinThatFitsNeitherIsRefused_data()
{
    QTest::addColumn<qint64>("memory");
    QTest::addColumn<qint64>("disk");
    QTest::addColumn<int>("reducePercent");
    QTest::addColumn<bool>("refused");
    // Two 800x600 photos side by side need 1600 x 600 x 16 bytes, about 15 MiB; at 25 % a sixteenth.
    QTest::newRow("neither") << 2 * kMiB << 3 * kMiB << 0 << true;
    QTest::newRow("memory") << 64 * kMiB << 3 * kMiB << 0 << false;
    QTest::newRow("disk") << 2 * kMiB << 64 * kMiB << 0 << false;
    QTest::newRow("reduced to what fits") << 2 * kMiB << 3 * kMiB << 25 << false;
}

void TestJoinMemory::joinThatFitsNeitherIsRefused()
{
    QFETCH(qint64, memory);
    QFETCH(qint64, disk);
    QFETCH(int, reducePercent);
    QFETCH(bool, refused);
    QTemporaryDir out;
    JoinRig rig(out.path());
    GiveCapacity(rig, memory, disk);
    rig.options.reduce = reducePercent > 0;
    rig.options.reducePercent = reducePercent;
    rig.files = m_photos.mid(0, 2);
    rig.run();
    if (refused) {
        QCOMPARE(rig.dialogs.messages,
                 QStringList{"The joined picture of 1600 x 600 pixels needs about 15 MiB while it is made, but the "
                             "image tool can have only 2 MiB of memory and the temporary folder "
                             + rig.temp.path()
                             + " has only 3 MiB free. Close other programs or free space there, join fewer pictures, "
                               "or choose a reduced size."});
        QCOMPARE(EntriesOf(out.path()), QStringList());
    } else {
        QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    }
    QVERIFY(rig.tempFiles().isEmpty());
}

void TestJoinMemory::killedToolIsReportedAsLackOfMemory()
{
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.useFakeTool("kill -9 $$");
    rig.files = m_photos.mid(0, 1);
    rig.run();
    QCOMPARE(rig.dialogs.messages, QStringList{"The pictures could not be joined. The system stopped the image tool: "
                                               "there was not enough memory for this join."});
    QCOMPARE(EntriesOf(out.path()), QStringList());
}

QTEST_MAIN(TestJoinMemory)
#include "test_joinmemory.moc"

void TestJoinMemory::hostileJpegsAreRefusedByNameWithinBoundedMemory_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal");
    const QString tooShort = QStringLiteral(
        "These files are too short for the size their pictures claim: most of each picture is missing, and making "
        "it up would take the memory of the whole size:\r\n%1");
    // Each took gigabytes and many seconds in the tool, or in the profile conversion, and said "Done.".
    QTest::newRow("progressive claiming 32000x32000") << ProgressiveJpegClaiming(QSize(32000, 32000)) << tooShort;
    QTest::newRow("gray claiming 45000x45000") << GrayJpegClaiming(QSize(45000, 45000)) << tooShort;
    QTest::newRow("Adobe RGB progressive claiming 30000x20000")
        << ProgressiveJpegClaiming(QSize(30000, 20000), true) << tooShort;
    // Whole, but thousands of passes over its blocks: the engine that takes it stops at its bound of
    // scans, and names the file.
    QTest::newRow("3000 scans") << JpegOfScans(QSize(256, 256), 3000) << QStringLiteral("%1");
    // A flat picture takes a few bits a block, and is no hostile file.
    QTemporaryDir folder;
    QFile flat(MakeFlatJpeg(folder.filePath(QStringLiteral("flat.jpg")), QSize(3000, 2000), Qt::gray));
    QVERIFY(flat.open(QIODevice::ReadOnly));
    QTest::newRow("flat 3000x2000") << flat.readAll() << QString();
}

void TestJoinMemory::hostileJpegsAreRefusedByNameWithinBoundedMemory()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);
    QTemporaryDir pictures;
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.files = {WriteTestFile(pictures.filePath(QStringLiteral("crafted.jpg")), bytes)};
    rig.options.lossless = LosslessMode::WhenPossible;
    const std::optional<JoinOutcome> outcome = rig.run();
    QVERIFY(outcome);
    if (refusal.isEmpty()) {
        QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
        return;
    }
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY2(rig.dialogs.messages.first().startsWith(kCouldNotJoin)
                 && rig.dialogs.messages.first().contains(refusal.arg(rig.files.first())),
             qPrintable(rig.dialogs.messages.first()));
    QCOMPARE(EntriesOf(out.path()), QStringList());
    QVERIFY2(PeakResidentBytes() < 512 * kMiB, qPrintable(QString::number(PeakResidentBytes() / kMiB)));
}

