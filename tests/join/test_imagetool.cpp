// POSIX
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "common/guardedsteps.h"
#include "join/imagetool.h"
#include "support/enginefixtures.h"
#include "support/engineuser.h"
#include "support/recordingdialogs.h"

using namespace tessaline;

// Tests ImageToolFiles, which gives each job its own folder holding a copy of the tool and its
// configuration files. Every test builds one from a JoinEnvironment and calls provision() through
// GuardedSteps that report into RecordingDialogs. It then checks the folder, the tool's own
// listings or the recorded errors, and often calls remove() afterwards.
class TestImageTool : public QObject
{
    Q_OBJECT

private slots:
    void writesToolAndConfigurationIntoItsOwnFolder();
    void configurationTakesEffect_data();
    void configurationTakesEffect();
    void plantedFilesAreNeverUsed();
    void privateFolderWhenTempIsUnset();
    void takenPrivateDefaultIsPassedBy_data();
    void takenPrivateDefaultIsPassedBy();
    void refusedTemporaryFolders_data();
    void refusedTemporaryFolders();
    void writeErrorsEndProvisioning_data();
    void writeErrorsEndProvisioning();

private:
    // Runs the provisioned tool from its job folder, with the environment ImageToolFiles hands it,
    // and returns what it printed. The default 30-second limit of waitForFinished bounds a tool
    // that hangs, and only standard output is read.
    QString toolOutput(const ImageToolFiles& files, const QStringList& arguments);
};

QString TestImageTool::toolOutput(const ImageToolFiles& files, const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessEnvironment(files.toolEnvironment());
    tool.setWorkingDirectory(files.folder());
    tool.start(files.toolPath(), arguments);
    tool.waitForFinished();
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

void TestImageTool::writesToolAndConfigurationIntoItsOwnFolder()
{
    QTemporaryDir temp;
    // Two jobs over the same temporary folder, as two joins running at once would be; each must
    // get a folder of its own.
    ImageToolFiles files(JoinEnvironmentIn(temp.path()));
    ImageToolFiles otherJob(JoinEnvironmentIn(temp.path()));
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("test"));
    QVERIFY(files.provision(steps));
    QVERIFY(otherJob.provision(steps));
    QVERIFY(dialogs.errors.isEmpty());
    QVERIFY(files.folder() != otherJob.folder());
    // The job folder sits directly in the temporary folder, not deeper.
    QCOMPARE(QFileInfo(files.folder()).absolutePath(), temp.path());
    // The mask 0x7077 keeps Qt's owner, group and other bits and drops the current-user bits. The
    // compare therefore demands rwx for the owner and nothing at all for group or others.
    QCOMPARE(QFile::permissions(files.folder()) & 0x7077,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(files.toolPath(), files.folder() + QStringLiteral("/convert"));
    QCOMPARE(QFile::permissions(files.toolPath()) & 0x7077,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // QDir sorts by name by default, so this demands exactly these four files and no others.
    QCOMPARE(QDir(files.folder()).entryList(QDir::Files), QStringList({"convert", "delegates.xml", "policy.xml", "srgb.icc"}));
    // The configuration files are readable and writable by the owner only, and not executable.
    for (const QString config : {"delegates.xml", "policy.xml", "srgb.icc"})
        QCOMPARE(QFile::permissions(files.folder() + '/' + config) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QProcessEnvironment environment = files.toolEnvironment();
    // The tool runs in the job's folder: "." reaches it whatever its path holds.
    QCOMPARE(environment.value("HOME"), ".");
    QCOMPARE(environment.value("MAGICK_TEMPORARY_PATH"), ".");
    QCOMPARE(environment.value("TMPDIR"), ".");

    // One job's end leaves the other's files alone.
    const QString otherFolder = otherJob.folder();
    // Removing the first job must leave exactly the other job's folder, hidden entries counted,
    // with its tool still present.
    files.remove();
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QFileInfo(otherFolder).fileName()});
    QVERIFY(QFile::exists(otherJob.toolPath()));
}

void TestImageTool::configurationTakesEffect_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::newRow("plain temporary folder") << "temp";
    // ":" separates the entries of the tool's configuration path.
    QTest::newRow("colon in the temporary folder") << "a:b";
}

void TestImageTool::configurationTakesEffect()
{
    QFETCH(QString, folderName);
    QTemporaryDir root;
    // The folder is made under root so that its name, colon included, ends up in the absolute path
    // the job folder gets.
    QDir(root.path()).mkdir(folderName);
    JoinEnvironment environment = JoinEnvironmentIn(root.filePath(folderName));
    QString askedFolder;
    // Records which folder the capacity is asked for and answers 3 GiB of memory and 40 GiB of
    // disk (3LL << 30 is 3,221,225,472 bytes). The resource listing below must show these same
    // figures.
    environment.machineCapacity = [&](const QString& jobFolder) {
        askedFolder = jobFolder;
        return MachineCapacity{3LL << 30, 40LL << 30};
    };
    ImageToolFiles files(environment);
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("test"));
    QVERIFY(files.provision(steps));
    // Capacity is measured for the job's own folder, not for the temporary folder around it.
    QCOMPARE(askedFolder, files.folder());
    // The system's limits (16KP sides, 128MP, 256MiB) would stop large joins; each format's side
    // limit is the planner's, PNG's the tool's million; memory, map and disk are what the machine
    // can give.
    const QString resources = toolOutput(files, {"-list", "resource"});
    QVERIFY2(resources.contains(QRegularExpression("Width: 1MP")), qPrintable(resources));
    QVERIFY(resources.contains(QRegularExpression("Height: 1MP")));
    QVERIFY(resources.contains(QRegularExpression("Area: 1GP")));
    QVERIFY(resources.contains(QRegularExpression("Memory: 3GiB")));
    QVERIFY(resources.contains(QRegularExpression("Map: 3GiB")));
    QVERIFY(resources.contains(QRegularExpression("Disk: 40GiB")));
    const QString policies = toolOutput(files, {"-list", "policy"});
    // The policy is found as ./policy.xml, relative to the job folder the tool runs in, so a colon
    // in the absolute path never splits the configuration path.
    QVERIFY2(policies.contains("Path: ./policy.xml"), qPrintable(policies));
    // Blanket rules with no rights for every delegate and every coder pattern must be in force.
    QVERIFY(policies.contains(QRegularExpression("Policy: Delegate\\s+rights: None\\s+pattern: \\*")));
    QVERIFY(policies.contains(QRegularExpression("Policy: Coder\\s+rights: None\\s+pattern: \\*")));
}

// Files of the fixed names in a shared temporary folder, even one's own, are never run or read.
void TestImageTool::plantedFilesAreNeverUsed()
{
    QTemporaryDir temp;
    // Planted under the exact names the job writes, directly in the temporary folder the job uses.
    const QString planted = WriteTestScript(temp.filePath("convert"), "touch planted-tool-ran");
    WriteTestFile(temp.filePath("policy.xml"), "<policymap/>");
    ImageToolFiles files(JoinEnvironmentIn(temp.path()));
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("test"));
    QVERIFY(files.provision(steps));
    // The tool that is run is the job's own copy, not the planted script.
    QVERIFY(files.toolPath() != planted);
    QVERIFY(toolOutput(files, {"-list", "policy"}).contains("Path: ./policy.xml"));
    files.remove();
    // After removal, the planted files are still there under their names and nothing else is left
    // beside them.
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList({"convert", "policy.xml"}));
}

void TestImageTool::privateFolderWhenTempIsUnset()
{
    QTemporaryDir system;
    JoinEnvironment environment;
    // Stands in for an environment with no TEMP set, where the per-user default is private;
    // provision must create that folder itself, owner-only.
    environment.temporaryFolder = PrivateTemporaryFolder(system.path());
    ImageToolFiles files(environment);
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("test"));
    QVERIFY(files.provision(steps));
    QVERIFY(dialogs.errors.isEmpty());
    QCOMPARE(QFile::permissions(environment.temporaryFolder) & 0x7077,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(QFileInfo(files.folder()).absolutePath(), environment.temporaryFolder);
}

void TestImageTool::takenPrivateDefaultIsPassedBy_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("open to all") << "mode 777";
    QTest::newRow("a link") << "symlink";
    QTest::newRow("of another user") << "other owner";
}

// The per-user default that is not ours alone is neither used nor changed, nor does it stop the
// job: its folder goes into the system's temporary folder, beside the default.
void TestImageTool::takenPrivateDefaultIsPassedBy()
{
    QFETCH(QString, setup);
    QTemporaryDir system;
    // Setting isPrivate to true makes this the per-user default rather than a folder the user
    // named. The three setups each make it unusable in a different way.
    JoinEnvironment environment = JoinEnvironmentIn(system.filePath("temp"));
    environment.temporaryFolderIsPrivate = true;
    const QString folder = environment.temporaryFolder;
    if (setup == "symlink") {
        QDir(system.path()).mkdir("elsewhere");
        // A link to a folder elsewhere stands in place of the default folder.
        QFile::link(system.filePath("elsewhere"), folder);
    } else {
        QDir().mkpath(folder);
        WriteTestFile(folder + "/theirs", "theirs");
        if (setup == "mode 777") {
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        } else {
            const EngineTestUser other = UnprivilegedEngineUser();
            QVERIFY(::chown(QFile::encodeName(folder).constData(), other.uid, other.gid) == 0);
        }
    }
    // These listings, taken before provisioning, prove afterwards that neither the default folder
    // nor the system folder gained or lost anything.
    const QStringList systemBefore = EntriesOf(system.path());
    const QStringList folderBefore = EntriesOf(folder);
    ImageToolFiles files(environment);
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("test"));
    QVERIFY2(files.provision(steps), qPrintable(files.failure()));
    QVERIFY(dialogs.errors.isEmpty());
    // The job falls back to the parent of the default, the system's temporary folder.
    QCOMPARE(QFileInfo(files.folder()).absolutePath(), system.path());
    QCOMPARE(QFile::permissions(files.folder()) & 0x7077,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(EntriesOf(folder), folderBefore);
    files.remove();
    // remove() takes away the fallback job folder and nothing else.
    QCOMPARE(EntriesOf(system.path()), systemBefore);
    QCOMPARE(EntriesOf(folder), folderBefore);
}

void TestImageTool::refusedTemporaryFolders_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("TEMP others can write, not sticky") << "mode 777";
    QTest::newRow("TEMP of another user") << "other owner";
}

// Checks that hold for root as for anyone; running the whole job as an unprivileged user is in the
// join job's tests.
void TestImageTool::refusedTemporaryFolders()
{
    QFETCH(QString, setup);
    QTemporaryDir system;
    JoinEnvironment environment = JoinEnvironmentIn(system.filePath("temp"));
    // A folder the user named, unlike the default above, is refused instead of passed by.
    environment.temporaryFolderIsPrivate = false;
    const QString folder = environment.temporaryFolder;
    QDir().mkpath(folder);
    if (setup == "mode 777") {
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
    } else {
        const EngineTestUser other = UnprivilegedEngineUser();
        QVERIFY(::chown(QFile::encodeName(folder).constData(), other.uid, other.gid) == 0);
    }
    ImageToolFiles files(environment);
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("test"));
    // Provisioning fails with a single recorded error and makes no job folder, and the named
    // folder stays empty.
    QVERIFY(!files.provision(steps));
    QVERIFY2(files.failure().contains("can be changed by other users"), qPrintable(files.failure()));
    QCOMPARE(dialogs.errors.size(), 1);
    // The recorded error quotes the place given by the guarded step that refused, followed by two
    // carriage returns.
    QVERIFY(dialogs.errors[0].contains(" at line 128\r\r"));
    QVERIFY(files.folder().isEmpty());
    QVERIFY(QDir(folder).isEmpty());
}

void TestImageTool::writeErrorsEndProvisioning_data()
{
    // freeKiB is the room left on a 64 KiB file system. The line column is the place the single
    // recorded error must quote for the file whose write fails.
    QTest::addColumn<int>("freeKiB");
    QTest::addColumn<QString>("failingFile");
    QTest::addColumn<int>("line");
    QTest::newRow("no room for the tool") << 0 << "convert" << 134;
    // The tool takes four pages of 4 KiB; the configuration finds none left.
    QTest::newRow("room for the tool only") << 16 << "delegates.xml" << 138;
}

void TestImageTool::writeErrorsEndProvisioning()
{
    QFETCH(int, freeKiB);
    QFETCH(QString, failingFile);
    QFETCH(int, line);
    // The 16 KiB row relies on the tool fitting in that room, which this check makes sure of
    // before anything runs.
    QVERIFY2(QFileInfo(JoinEnvironment().toolSource).size() <= 16 * 1024, "the tool no longer fits the fixture");
    SmallFileSystem full(64, 64 - freeKiB);
    ImageToolFiles files(JoinEnvironmentIn(full.path()));
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("test"));
    QVERIFY(!files.provision(steps));
    // The failure names the full path of the file that could not be written, followed by the
    // system's reason.
    QVERIFY2(files.failure().startsWith("Cannot write " + files.folder() + "/" + failingFile + ": No space left on device"),
             qPrintable(files.failure()));
    QCOMPARE(dialogs.errors.size(), 1);
    QVERIFY(dialogs.errors[0].contains(QStringLiteral(" at line %1\r\r").arg(line)));
    // Even after a failed provision, remove() leaves only the file system's filler.
    files.remove();
    QCOMPARE(QDir(full.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"filler"});
}

QTEST_GUILESS_MAIN(TestImageTool)
#include "test_imagetool.moc"
