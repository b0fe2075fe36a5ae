// C++
#include <csignal>

// Qt
#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Local
#include "common/terminationsignals.h"
#include "join/leftovers.h"
#include "support/colourpictures.h"
#include "support/enginefixtures.h"
#include "support/joinrig.h"
#include "support/photopictures.h"
#include "support/folderprocesses.h"
#include "support/testpictures.h"

using namespace tessaline;

namespace {
const QString kJoinInChild = QStringLiteral("--join-in-child");

// Photos large enough that the tool works for a while.
QStringList Photos(const QString& folder, int count)
{
    QStringList photos;
    for (int i = 0; i < count; ++i)
        photos << MakePhotoJpeg(QStringLiteral("%1/photo%2.jpg").arg(folder).arg(i), QSize(2400, 1600));
    return photos;
}

// The child side of programEndsDuringAJoin: one join of the files, stopped when the process is
// asked to end, as the program does.
int JoinInChild(const QStringList& arguments)
{
    JoinRig rig(arguments.value(1));
    rig.environment.temporaryFolder = arguments.value(0);
    rig.files = arguments.mid(2);
    TerminationSignals endRequests({SIGTERM});
    QObject::connect(&endRequests, &TerminationSignals::received, [&rig] { rig.job().stop(); });
    const std::optional<JoinOutcome> outcome = rig.run();
    return outcome && outcome->status == JoinOutcome::Status::Stopped ? 0 : 1;
}
}

class TestJoinStop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stopWhileTheToolRuns();
    void stopWhileMeasuring();
    void stopWhileFindingTheQuality();
    void stopWhileConvertingProfiles();
    void stopAtAPointOfTheJoin_data();
    void stopAtAPointOfTheJoin();
    void programEndsDuringAJoin_data();
    void programEndsDuringAJoin();
    void lockedFilesOfARunningJoinStay();

private:
    QTemporaryDir m_photos;
    QStringList m_photoFiles;
};

void TestJoinStop::initTestCase()
{
    m_photoFiles = Photos(m_photos.path(), 6);
}

void TestJoinStop::stopWhileTheToolRuns()
{
    QTemporaryDir out;
    JoinRig rig(out.path(), 10);
    rig.files = m_photoFiles;
    QList<pid_t> tools;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        tools = ProcessesRunningFrom(rig.temp.path());
        if (!tools.isEmpty()) {
            watch.stop();
            rig.job().stop();
        }
    });
    watch.start(2);
    const std::optional<JoinOutcome> stopped = rig.run();
    QVERIFY2(!tools.isEmpty(), "the tool never ran");
    QCOMPARE(stopped->status, JoinOutcome::Status::Stopped);
    QCOMPARE(rig.dialogs.messages, QStringList{"Joining stopped."});
    QVERIFY(rig.dialogs.errors.isEmpty());
    QCOMPARE(rig.leftovers(), QStringList());

    // The same job joins again as if nothing had happened.
    rig.files = m_photoFiles.mid(0, 2);
    QCOMPARE(rig.run()->status, JoinOutcome::Status::Done);
    QCOMPARE(EntriesOf(out.path()), QStringList{"joined.jpg"});
    QCOMPARE(PictureSizeOf(out.filePath("joined.jpg")), QSize(4800, 1600));
}

// Within a size limit the program encodes the pixels the tool wrote: a stop ends that too, and
// nothing is left.
void TestJoinStop::stopWhileFindingTheQuality()
{
    QTemporaryDir out;
    JoinRig rig(out.path(), 10);
    rig.files = m_photoFiles;
    rig.options.maxBytes = 100000;
    bool encoding = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        for (const QString& jobFolder : rig.tempFiles())
            encoding = encoding || QFileInfo::exists(rig.temp.filePath(jobFolder + QStringLiteral("/joined.rgb")));
        if (encoding && ProcessesRunningFrom(rig.temp.path()).isEmpty()) {
            watch.stop();
            rig.job().stop();
        }
    });
    watch.start(2);
    const std::optional<JoinOutcome> stopped = rig.run();
    QVERIFY2(encoding, "the tool wrote no pixels");
    QCOMPARE(stopped->status, JoinOutcome::Status::Stopped);
    QCOMPARE(rig.dialogs.messages, QStringList{"Joining stopped."});
    QCOMPARE(rig.leftovers(), QStringList());
    QCOMPARE(EntriesOf(out.path()), QStringList());
}

void TestJoinStop::stopWhileMeasuring()
{
    QTemporaryDir in;
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.options.qualityMode = QualityMode::SmartDetect;
    const QString tiny = MakeJpeg(in.filePath("tiny.jpg"), QSize(4, 4));
    for (int i = 0; i < 500; ++i)
        rig.files << tiny;
    int measured = 0;
    rig.progress.onText = [&](const QString&) {
        if (++measured == 10)
            rig.job().stop();
    };
    QCOMPARE(rig.run()->status, JoinOutcome::Status::Stopped);
    QVERIFY2(rig.progress.values.size() < 500, qPrintable(QString::number(rig.progress.values.size())));
    QVERIFY(!rig.lastPlan());
    QCOMPARE(rig.leftovers(), QStringList());

    rig.files = rig.files.mid(0, 50);
    QCOMPARE(rig.run()->status, JoinOutcome::Status::Done);
    QCOMPARE(PictureSizeOf(out.filePath("joined.jpg")), QSize(200, 4));
}

// Photos with their own profile are converted before the tool runs: a stop then ends the
// conversions still running, and the tool never starts.
void TestJoinStop::stopWhileConvertingProfiles()
{
    QTemporaryDir tagged;
    QTemporaryDir out;
    JoinRig rig(out.path());
    for (const QString& photo : std::as_const(m_photoFiles))
        rig.files << AdobeRgbCopy(photo, tagged.filePath(QFileInfo(photo).fileName()));
    bool toolRan = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        toolRan = toolRan || !ProcessesRunningFrom(rig.temp.path()).isEmpty();
        // The first copy is written: the other photos are still being converted.
        QDirIterator copies(rig.temp.path(), {QStringLiteral("srgb-*")}, QDir::Files, QDirIterator::Subdirectories);
        if (copies.hasNext()) {
            watch.stop();
            rig.job().stop();
        }
    });
    watch.start(1);
    QCOMPARE(rig.run()->status, JoinOutcome::Status::Stopped);
    QVERIFY(!watch.isActive());
    QVERIFY(!toolRan);
    QCOMPARE(rig.dialogs.messages, QStringList{"Joining stopped."});
    QCOMPARE(rig.leftovers(), QStringList());

    rig.files = rig.files.mid(0, 2);
    QCOMPARE(rig.run()->status, JoinOutcome::Status::Done);
    QCOMPARE(PictureSizeOf(out.filePath("joined.jpg")), QSize(4800, 1600));
}

void TestJoinStop::stopAtAPointOfTheJoin_data()
{
    QTest::addColumn<QString>("text"); // the bar's text whose showing brings the stop
    QTest::addColumn<int>("showing");  // which showing of it
    QTest::addColumn<bool>("written"); // whether the tool has written the picture by then
    QTest::newRow("all measured, not yet planned") << "Processing: joining files... " << 1 << false;
    QTest::newRow("the picture written, not yet placed") << "Processing: joining files... " << 2 << true;
}

// A stop between the steps of a join, however late, ends it with nothing left: also a picture the
// tool has finished goes with the job's folder instead of into the output folder.
void TestJoinStop::stopAtAPointOfTheJoin()
{
    QFETCH(QString, text);
    QFETCH(int, showing);
    QFETCH(bool, written);
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.files = m_photoFiles;
    int shown = 0;
    bool pictureWritten = false;
    rig.progress.onText = [&](const QString& shownText) {
        if (shownText != text || ++shown != showing)
            return;
        QDirIterator pictures(rig.temp.path(), {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
        pictureWritten = pictures.hasNext();
        rig.job().stop();
    };
    const std::optional<JoinOutcome> stopped = rig.run();
    QCOMPARE(shown, showing);
    QCOMPARE(pictureWritten, written);
    QCOMPARE(stopped->status, JoinOutcome::Status::Stopped);
    QCOMPARE(rig.dialogs.messages, QStringList{"Joining stopped."});
    QVERIFY(rig.dialogs.errors.isEmpty());
    QCOMPARE(rig.leftovers(), QStringList());
}

void TestJoinStop::programEndsDuringAJoin_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("asked to end (SIGTERM)") << SIGTERM;
    QTest::newRow("killed (SIGKILL)") << SIGKILL;
}

// Asked to end, the program stops the join as Stop does. Killed, it can do nothing, but the system
// ends the tool with it, and the next join in the same folders removes what the killed one left.
void TestJoinStop::programEndsDuringAJoin()
{
    QFETCH(int, signalNumber);
    QTemporaryDir temp;
    QTemporaryDir out;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList{kJoinInChild, temp.path(), out.path()} + m_photoFiles);
    QVERIFY(child.waitForStarted());
    QVERIFY2(QTest::qWaitFor([&] { return !ProcessesRunningFrom(temp.path()).isEmpty(); }, 20000), "the tool never ran");
    // Our own child, started above and still running: its id is checked by QProcess.
    QCOMPARE(child.state(), QProcess::Running);
    QVERIFY(child.processId() > 0);
    ::kill(pid_t(child.processId()), signalNumber);
    QVERIFY(child.waitForFinished(20000));
    // The tool has a second of work left: it must be gone long before that.
    QVERIFY2(QTest::qWaitFor([&] { return ProcessesRunningFrom(temp.path()).isEmpty(); }, 300), "the tool outlived the program");

    if (signalNumber == SIGTERM) {
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    } else {
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(EntriesOf(temp.path()).size(), 1);
    }
    JoinRig next(out.path());
    next.environment.temporaryFolder = temp.path();
    next.files = m_photoFiles.mid(0, 1);
    QCOMPARE(next.run()->status, JoinOutcome::Status::Done);
    QCOMPARE(EntriesOf(out.path()), QStringList{"joined.jpg"});
    QCOMPARE(EntriesOf(temp.path()), QStringList());
}

// Two windows join with the same temporary folder: the folder of one that is running is never taken
// for a leftover, while what a killed one left goes. Nothing of a join is left in the output folder.
void TestJoinStop::lockedFilesOfARunningJoinStay()
{
    QTemporaryDir temp;
    QTemporaryDir out;
    const QString liveFolder = temp.filePath("tessaline-Live42");
    const QString deadFolder = temp.filePath("tessaline-Dead42");
    QDir().mkdir(liveFolder);
    QDir().mkdir(deadFolder);
    WriteTestFile(deadFolder + "/convert", "#!/bin/sh\n");
    QDir().mkpath(deadFolder + "/inner/deeper");
    WriteTestFile(deadFolder + "/inner/deeper/output-0.jpg", "a piece");
    // Not ours to remove: another user's private folder.
    QDir().mkdir(temp.filePath("tessaline-100000"));
    WriteTestFile(out.filePath(".tessaline-notes.jpg"), "mine");
    WriterLock liveFolderLock;
    QVERIFY(liveFolderLock.take(liveFolder));

    JoinRig rig(out.path());
    rig.environment.temporaryFolder = temp.path();
    rig.files = m_photoFiles.mid(0, 1);
    QCOMPARE(rig.run()->status, JoinOutcome::Status::Done);
    QCOMPARE(EntriesOf(temp.path()), QStringList({"tessaline-100000", "tessaline-Live42"}));
    QCOMPARE(EntriesOf(out.path()), QStringList({".tessaline-notes.jpg", "joined.jpg"}));
}

int main(int argc, char* argv[])
{
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == kJoinInChild) {
        QGuiApplication application(argc, argv);
        return JoinInChild(QCoreApplication::arguments().mid(2));
    }
    QGuiApplication application(argc, argv);
    TestJoinStop test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_joinstop.moc"
