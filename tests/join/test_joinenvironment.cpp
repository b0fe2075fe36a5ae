// POSIX
#include <unistd.h>

// Qt
#include <QTest>

// Local
#include "join/joinenvironment.h"

using namespace tessaline;

// Tests how JoinEnvironment::FromVariables derives the temporary folder, the tool's location and
// the variables passed to the tool from a given set of variables, not from the real environment.
class TestJoinEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void temporaryFolder_data();
    void temporaryFolder();
    void toolSource();
    void toolGetsOnlyPathAndLocale();
};

void TestJoinEnvironment::temporaryFolder_data()
{
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("tmpdir");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("isPrivate");
    // The per-user default ends in "tessaline-" and the real user id, so the expected folders are
    // built from getuid().
    const QString uid = QString::number(::getuid());
    // A trailing slash is dropped, and TMPDIR is ignored once TEMP is set.
    QTest::newRow("TEMP, made absolute once") << "/some/where/" << "/x" << "/some/where" << false;
    // A relative TEMP is resolved against the current folder at the moment FromVariables runs.
    QTest::newRow("relative TEMP") << "some/where" << "/x" << QDir::currentPath() + "/some/where" << false;
    QTest::newRow("TEMP with a colon") << "/a:b" << "" << "/a:b" << false;
    // An empty TEMP counts as unset: TMPDIR, its slash dropped, gets the per-user folder, which is
    // flagged private.
    QTest::newRow("empty TEMP, TMPDIR") << "" << "/var/tmp/" << "/var/tmp/tessaline-" + uid << true;
    QTest::newRow("neither") << QString() << QString() << "/tmp/tessaline-" + uid << true;
}

void TestJoinEnvironment::temporaryFolder()
{
    QFETCH(QString, temp);
    QFETCH(QString, tmpdir);
    QFETCH(QString, folder);
    QFETCH(bool, isPrivate);
    QProcessEnvironment variables;
    // isNull rather than isEmpty: an empty string is inserted as an empty TEMP, while a null one
    // leaves the variable out.
    if (!temp.isNull())
        variables.insert(QStringLiteral("TEMP"), temp);
    if (!tmpdir.isNull())
        variables.insert(QStringLiteral("TMPDIR"), tmpdir);
    const JoinEnvironment environment = JoinEnvironment::FromVariables(variables);
    QCOMPARE(environment.temporaryFolder, folder);
    QCOMPARE(environment.temporaryFolderIsPrivate, isPrivate);
    // The tool's cycle is 100 ms whatever these variables hold.
    QCOMPARE(environment.toolCycleMs, 100);
}

void TestJoinEnvironment::toolSource()
{
    const QString builtIn = JoinEnvironment().toolSource;
    QVERIFY(builtIn.startsWith(QLatin1Char('/')));
    // Without TESSALINE_IMAGE_TOOL the built-in absolute path stands; with it, the variable's
    // value is used as given.
    QCOMPARE(JoinEnvironment::FromVariables({}).toolSource, builtIn);
    QProcessEnvironment variables;
    variables.insert(QStringLiteral("TESSALINE_IMAGE_TOOL"), QStringLiteral("/opt/im/convert"));
    QCOMPARE(JoinEnvironment::FromVariables(variables).toolSource, QStringLiteral("/opt/im/convert"));
}

void TestJoinEnvironment::toolGetsOnlyPathAndLocale()
{
    QProcessEnvironment variables;
    // Each variable gets a value naming itself, so the check can tell that it is passed unchanged.
    for (const char* name : {"PATH", "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "XDG_CONFIG_HOME", "HOME",
                             "MAGICK_CONFIGURE_PATH", "MAGICK_CODER_MODULE_PATH", "LD_PRELOAD", "TEMP", "TMPDIR"})
        variables.insert(QLatin1String(name), QStringLiteral("v-") + QLatin1String(name));
    const QProcessEnvironment passed = JoinEnvironment::FromVariables(variables).toolVariables;
    QStringList names = passed.keys();
    names.sort();
    // Only PATH and the locale variables reach the tool; HOME, TEMP, TMPDIR and the MAGICK and
    // loader variables are dropped. ImageToolFiles then sets HOME and the temporary paths itself.
    QCOMPARE(names, QStringList({"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "PATH"}));
    QCOMPARE(passed.value(QStringLiteral("LC_ALL")), QStringLiteral("v-LC_ALL"));
}

QTEST_GUILESS_MAIN(TestJoinEnvironment)
#include "test_joinenvironment.moc"
