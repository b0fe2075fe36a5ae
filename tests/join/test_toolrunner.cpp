// C++
#include <cerrno>

// Qt
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "common/stoptoken.h"
#include "join/toolcommand.h"
#include "join/joinenvironment.h"
#include "join/toolrunner.h"
#include "support/enginefixtures.h"
#include "support/joinfakes.h"

using namespace tessaline;

namespace {
// A progress bar that creates a file once its text reaches a mark, so a fake tool that waits for
// that file ends after an exact number of wait cycles, however fast the cycles run.
class ReleasingProgress : public RecordingProgress
{
public:
    // Suffix of the progress text that triggers the release; when it is empty, nothing is ever
    // released.
    QString releaseAt;
    QString releaseFile;

    // Records the text first, then creates the file once the text ends with the mark, since every
    // wait text is the base text followed by ", Please wait.. N".
    void setText(const QString& text) override
    {
        RecordingProgress::setText(text);
        if (!releaseAt.isEmpty() && text.endsWith(releaseAt))
            QFile(releaseFile).open(QIODevice::WriteOnly);
    }
};
}

// Runs small shell scripts as the tool to check what ToolRunner reports: exit code and error text,
// crashes and who ended them, launch failures, and the wait text and values it sends to the
// progress bar.
class TestToolRunner : public QObject
{
    Q_OBJECT

private slots:
    void exitCodeAndErrorText();
    void crashIsReported_data();
    void crashIsReported();
    void stoppedToolIsNotLackOfMemory();
    void launchFailure_data();
    void launchFailure();
    void quickRunShowsNoWaitText_data();
    void quickRunShowsNoWaitText();
    void longRunCountsAndSteps_data();
    void longRunCountsAndSteps();
    void refusesToolOthersCanChange();

private:
    // Each call writes a new script, tool1, tool2 and so on, so the scripts of one test never
    // overwrite each other.
    QString fakeTool(const QByteArray& body);
    // With "+append" as the first argument, the given argument reaches the script as $2.
    ToolCommand commandFor(const QString& tool, const QString& argument = QStringLiteral("/none"));

    QTemporaryDir m_dir;
    const StopToken m_noStop;
    int m_tools = 0;
};

QString TestToolRunner::fakeTool(const QByteArray& body)
{
    // The counter is raised before use, so the first script is tool1.
    return WriteTestScript(m_dir.filePath(QStringLiteral("tool%1").arg(++m_tools)), body);
}

ToolCommand TestToolRunner::commandFor(const QString& tool, const QString& argument)
{
    ToolCommand command(tool);
    command.addOrientation(Orientation::Horizontal);
    command.addInput(argument);
    return command;
}

void TestToolRunner::exitCodeAndErrorText()
{
    // Prints what the runner set up to stderr, then exits with 3.
    const QString tool = fakeTool("echo \"config in $MAGICK_CONFIGURE_PATH, home $HOME, in $(pwd), first $2\" >&2; exit 3");
    RecordingProgress bar;
    // ToolRunner takes the tool environment, the working folder and the progress cycle in
    // milliseconds; RunToolAndWait takes the command, the bar, the base text, the starting value,
    // the file count and the stop token.
    const ToolRunResult result =
        ToolRunner(ToolEnvironment({}), m_dir.path(), 0).RunToolAndWait(commandFor(tool, "/p/a b.jpg"), bar, "base", 100, 2, m_noStop);
    QCOMPARE(result.exitCode, 3);
    QVERIFY(!result.crashed);
    QVERIFY(!result.succeeded());
    // With an empty ToolEnvironment, the config path and HOME both come out as ".", the tool runs
    // in the given folder, and the trailing newline from echo is gone from errorText.
    QCOMPARE(result.errorText, "config in ., home ., in " + m_dir.path() + ", first /p/a b.jpg");
}

void TestToolRunner::crashIsReported_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("killedBySystem");
    // A segmentation fault counts as a crash, but not as the system ending the tool.
    QTest::newRow("segmentation fault") << QByteArray("kill -SEGV $$") << false;
    // The system ends a process it has no memory for with SIGKILL.
    QTest::newRow("killed") << QByteArray("kill -9 $$") << true;
}

void TestToolRunner::crashIsReported()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, killedBySystem);
    RecordingProgress bar;
    const ToolRunResult result = ToolRunner({}, {}, 0).RunToolAndWait(commandFor(fakeTool(body)), bar, "base", 100, 2, m_noStop);
    QVERIFY(result.crashed);
    QCOMPARE(result.killedBySystem, killedBySystem);
    QVERIFY(!result.succeeded());
    // A crash leaves the bar on its base text.
    QCOMPARE(bar.text(), QStringLiteral("base"));
}

// A stop ends the tool with SIGKILL too, but that is the program's own doing. It ends it within
// a short slice of the wait, however long the progress cycle.
void TestToolRunner::stoppedToolIsNotLackOfMemory()
{
    RecordingProgress bar;
    StopToken stop;
    // The stop is requested before the run starts, so the runner ends the tool at its first check.
    stop.request();
    const ToolRunResult result =
        ToolRunner({}, {}, 3600 * 1000).RunToolAndWait(commandFor(fakeTool("exec sleep 30")), bar, "base", 100, 2, stop);
    QVERIFY(result.crashed);
    QVERIFY(!result.killedBySystem);
    // The only text ever set is the base text: no wait text appears.
    QCOMPARE(bar.texts, QStringList{"base"});
}

void TestToolRunner::launchFailure_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("errorNumber");
    QTest::newRow("tool missing") << false << ENOENT;
    QTest::newRow("tool not executable") << true << EACCES;
}

void TestToolRunner::launchFailure()
{
    QFETCH(bool, present);
    QFETCH(int, errorNumber);
    // The data tag is part of the file name, so each row gets its own file.
    const QString tool = m_dir.filePath(QStringLiteral("convert-%1").arg(QTest::currentDataTag()));
    if (present) {
        QFile file(tool);
        file.open(QIODevice::WriteOnly);
        // The file exists but has no execute permission, which gives EACCES rather than ENOENT.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    RecordingProgress bar;
    const ToolRunResult result = ToolRunner({}, {}, 0).RunToolAndWait(commandFor(tool), bar, "base", 100, 2, m_noStop);
    // A launch failure is reported as 0x80040000 plus the system error number; for example,
    // ENOENT, which is 2 on Linux, gives 0x80040002.
    QCOMPARE(result.exitCode, int(0x80040000u + unsigned(errorNumber)));
    QVERIFY(!result.errorText.isEmpty());
    // A tool that never starts leaves the bar untouched.
    QVERIFY(bar.texts.isEmpty());
    QVERIFY(bar.values.isEmpty());
}

void TestToolRunner::quickRunShowsNoWaitText_data()
{
    QTest::addColumn<QString>("baseText");
    QTest::addColumn<QString>("finalText");
    QTest::newRow("job's base text") << "Processing: joining files... " << "Processing: joining files... ";
    // An empty base text falls back to "Progress Bar".
    QTest::newRow("empty base text") << "" << "Progress Bar";
}

void TestToolRunner::quickRunShowsNoWaitText()
{
    QFETCH(QString, baseText);
    QFETCH(QString, finalText);
    RecordingProgress bar;
    // The default cycle: a tool that ends at once is done long before the fifth second.
    const ToolRunResult result = ToolRunner({}, {}, JoinEnvironment::kDefaultToolCycleMs).RunToolAndWait(commandFor(fakeTool("exit 0")), bar, baseText, 100, 2, m_noStop);
    QVERIFY(result.succeeded());
    // Exactly one text is set and no value at all, so a quick run never shows "Please wait".
    QCOMPARE(bar.texts, QStringList{finalText});
    QVERIFY(bar.values.isEmpty());
}

void TestToolRunner::longRunCountsAndSteps_data()
{
    QTest::addColumn<int>("fileCount");
    QTest::addColumn<QList<double>>("values");
    // The listed values are the ones due from the start, one for each 150 counts of the wait text.
    // For 2 files there are 5 values, so the tool is released at count 600, after the value 120.
    QTest::newRow("2 files: step 5, cap 145") << 2 << QList<double>{100, 105, 110, 115, 120};
    // From 127 a step of 3 would pass the cap, so the value stops at 130 and repeats there.
    QTest::newRow("3 files: step 3, cap 130") << 3 << QList<double>{100, 103, 106, 109, 112, 115, 118, 121, 124, 127, 130, 130};
    QTest::newRow("4 files: step 2.5 to 2, cap 123")
        << 4 << QList<double>{100, 102, 104, 106, 108, 110, 112, 114, 116, 118, 120, 122, 123, 123};
    QTest::newRow("20 files: step 0") << 20 << QList<double>{100, 100, 100};
}

void TestToolRunner::longRunCountsAndSteps()
{
    QFETCH(int, fileCount);
    QFETCH(QList<double>, values);
    ReleasingProgress bar;
    bar.releaseFile = m_dir.filePath(QStringLiteral("release-%1").arg(fileCount));
    // This is the count at which the last listed value is due: 150 times the number of steps after
    // the first.
    const int lastMark = 150 * int(values.size() - 1);
    bar.releaseAt = QStringLiteral("Please wait.. %1").arg(lastMark);
    // Polls for the release file passed as $2 and ends once it exists.
    const QString tool = fakeTool("while [ ! -e \"$2\" ]; do sleep 0.01; done");
    const QString base = QStringLiteral("Processing: joining files... ");
    const ToolRunResult result =
        ToolRunner({}, {}, 0).RunToolAndWait(commandFor(tool, bar.releaseFile), bar, base, 100, fileCount, m_noStop);
    QVERIFY(result.succeeded());
    // The count starts at 0 and goes up by one each cycle; a cycle of 0 makes the count grow as
    // fast as the runner loops.
    QCOMPARE(bar.texts.first(), base + QStringLiteral(", Please wait.. 0"));
    QCOMPARE(bar.texts.at(1), base + QStringLiteral(", Please wait.. 1"));
    QVERIFY(bar.texts.contains(base + QStringLiteral(", Please wait.. %1").arg(lastMark)));
    // When the tool ends, the bar goes back to the bare base text.
    QCOMPARE(bar.texts.last(), base);
    QCOMPARE(bar.values.mid(0, values.size()), values);
}

void TestToolRunner::refusesToolOthersCanChange()
{
    const QString tool = fakeTool("exit 0");
    // Makes the tool writable by other users, which the runner refuses before launching it.
    QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::WriteOther);
    RecordingProgress bar;
    const ToolRunResult result = ToolRunner({}, {}, 0).RunToolAndWait(commandFor(tool), bar, "base", 100, 2, m_noStop);
    // This uses the same code as a tool that cannot be executed, EACCES added to 0x80040000.
    QCOMPARE(result.exitCode, int(0x80040000u + EACCES));
    QVERIFY(result.errorText.contains("other users can change it"));
}

QTEST_GUILESS_MAIN(TestToolRunner)
#include "test_toolrunner.moc"
