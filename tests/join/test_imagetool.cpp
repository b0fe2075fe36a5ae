// POSIX
#include <unistd.h>

// Qt
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "common/guardedsteps.h"
#include "join/imagetool.h"
#include "join/toolrunner.h"
#include "support/enginefixtures.h"
#include "support/recordingdialogs.h"

class TestImageTool : public QObject
{
    Q_OBJECT

private slots:
    void writesToolAndConfiguration();
    void configurationTakesEffect();
    void keepsFilesThatAreThere();
    void privateFolderWhenTempIsUnset();
    void refusesSharedPrivateFolder();

private:
    QString toolOutput(const ImageToolFiles& files, const QStringList& arguments);
};

QString TestImageTool::toolOutput(const ImageToolFiles& files, const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessEnvironment(ToolEnvironment({}, files.folder()));
    tool.start(files.toolPath(), arguments);
    tool.waitForFinished();
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

void TestImageTool::writesToolAndConfiguration()
{
    QTemporaryDir temp;
    const ImageToolFiles files(JoinEnvironmentIn(temp.path()));
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("test"));
    files.provision(steps);
    QVERIFY(dialogs.errors.isEmpty());
    QCOMPARE(files.toolPath(), temp.path() + QStringLiteral("/convert"));
    QCOMPARE(QFile::permissions(files.toolPath()) & 0x7077,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QString& config : files.configPaths())
        QCOMPARE(QFile::permissions(config) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList({"convert", "delegates.xml", "policy.xml"}));
}

void TestImageTool::configurationTakesEffect()
{
    QTemporaryDir temp;
    const ImageToolFiles files(JoinEnvironmentIn(temp.path()));
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("test"));
    files.provision(steps);
    // The system's limits (16KP sides, 128MP, 256MiB) would stop large joins.
    const QString resources = toolOutput(files, {"-list", "resource"});
    QVERIFY2(resources.contains(QRegularExpression("Width: 65\\.5KP")), qPrintable(resources));
    QVERIFY(resources.contains(QRegularExpression("Height: 65\\.5KP")));
    QVERIFY(resources.contains(QRegularExpression("Area: 1GP")));
    QVERIFY(resources.contains(QRegularExpression("Memory: 8GiB")));
    const QString policies = toolOutput(files, {"-list", "policy"});
    QVERIFY2(policies.contains("Path: " + temp.filePath("policy.xml")), qPrintable(policies));
    QVERIFY(policies.contains(QRegularExpression("Policy: Delegate\\s+rights: None\\s+pattern: \\*")));
    QVERIFY(policies.contains(QRegularExpression("Policy: Coder\\s+rights: None\\s+pattern: \\*")));
}

void TestImageTool::keepsFilesThatAreThere()
{
    QTemporaryDir temp;
    const ImageToolFiles files(JoinEnvironmentIn(temp.path()));
    QFile tool(files.toolPath());
    tool.open(QIODevice::WriteOnly);
    tool.write("#!/bin/sh\n# an older build\n");
    tool.close();
    tool.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("test"));
    files.provision(steps);
    QVERIFY(dialogs.errors.isEmpty());
    tool.open(QIODevice::ReadOnly);
    QCOMPARE(tool.readAll(), QByteArray("#!/bin/sh\n# an older build\n"));
}

void TestImageTool::privateFolderWhenTempIsUnset()
{
    QTemporaryDir system;
    JoinEnvironment environment;
    environment.temporaryFolder = PrivateTemporaryFolder(system.path());
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("test"));
    ImageToolFiles(environment).provision(steps);
    QVERIFY(dialogs.errors.isEmpty());
    const QString folder = environment.temporaryFolder;
    QCOMPARE(QFile::permissions(folder) & 0x7077,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(QFile::exists(folder + QStringLiteral("/convert")));
}

void TestImageTool::refusesSharedPrivateFolder()
{
    QTemporaryDir system;
    JoinEnvironment environment;
    environment.temporaryFolder = PrivateTemporaryFolder(system.path());
    const QString folder = environment.temporaryFolder;
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    RecordingDialogs dialogs;
    GuardedSteps steps(dialogs, QStringLiteral("test"));
    ImageToolFiles(environment).provision(steps);
    QVERIFY(!dialogs.errors.isEmpty());
    QVERIFY(dialogs.errors[0].contains("is not private to you"));
    QVERIFY(dialogs.errors[0].contains(" at line 128\r\r"));
}

QTEST_GUILESS_MAIN(TestImageTool)
#include "test_imagetool.moc"
