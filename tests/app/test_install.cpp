// Qt
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "common/scramble.h"

using namespace tessaline;

namespace {
// Runs a program to its end; its exit code, or -1 when it did not start or end in time.
int Run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // waitForFinished also returns false when the program never started, so a missing program, a
    // run past 60 s and a crash all come out as -1, and kill stops anything still running.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        return -1;
    }
    // Output is read only after a normal exit. With the channels merged it holds stderr as well as
    // stdout.
    if (output)
        *output = process.readAll();
    return process.exitCode();
}
}

// Installs the build into a temporary prefix and starts the installed program from there.
class TestInstall : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test stops the whole run when initTestCase fails, so a failed install or temporary folder
    // leaves every later slot unrun instead of failing each one against an empty prefix.
    void initTestCase()
    {
        QVERIFY(m_prefix.isValid());
        QByteArray output;
        // cmake --install copies the build folder's install targets under the temporary prefix.
        // Its output is captured but not checked; only its exit code of 0 counts.
        QCOMPARE(Run(QStringLiteral(CMAKE_COMMAND),
                     {QStringLiteral("--install"), QStringLiteral(BUILD_FOLDER), QStringLiteral("--prefix"), m_prefix.path()},
                     &output),
                 0);
    }

    void programFolderHoldsEverything()
    {
        const QDir program(programFolder());
        // Each file's name is the failure message, so a failed run names the file that is missing.
        for (const char* file : {"tessaline", "HAND-M.CUR", "drag.ico", "tessaline.html"})
            QVERIFY2(QFileInfo(program.filePath(QLatin1String(file))).isFile(), file);
        QVERIFY(QFileInfo(program.filePath(QStringLiteral("tessaline"))).isExecutable());
        // Exactly four plain files, so any extra file in the program folder also fails this.
        QCOMPARE(program.entryList({QStringLiteral("*")}, QDir::Files, QDir::Name | QDir::IgnoreCase).size(), 4);
        // The installed Samples folder must list the same file names as the source samples folder.
        QCOMPARE(QDir(program.filePath(QStringLiteral("Samples"))).entryList(QDir::Files),
                 QDir(QStringLiteral(SAMPLES_SOURCE)).entryList(QDir::Files));
        // The example skin is not in the program folder: the window stays white.
        QVERIFY(!program.exists(QStringLiteral("x")));

        // The command under bin must be a symbolic link that resolves to the very executable in
        // the program folder.
        const QFileInfo command(m_prefix.filePath(QStringLiteral("bin/tessaline")));
        QVERIFY(command.isSymLink());
        QCOMPARE(command.canonicalFilePath(), QFileInfo(program.filePath(QStringLiteral("tessaline"))).canonicalFilePath());
    }

    void desktopEntryAndIcons()
    {
        const QString entry = m_prefix.filePath(QStringLiteral("share/applications/tessaline.desktop"));
        QByteArray output;
        // The validator prints warnings even when it exits with 0, so its merged output must also
        // be empty.
        QCOMPARE(Run(QStringLiteral("desktop-file-validate"), {entry}, &output), 0);
        QCOMPARE(output, QByteArray());
        for (int side : {16, 24, 32, 48, 64, 128, 256}) {
            // For side 16 this is share/icons/hicolor/16x16/apps/tessaline.png; %1 fills both
            // sides.
            const QString icon = m_prefix.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/tessaline.png").arg(side));
            QCOMPARE(QImage(icon).size(), QSize(side, side));
        }
        QVERIFY(QFileInfo(m_prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/tessaline.svg"))).isFile());
    }

    // The command on PATH starts the program, which finds its samples beside it on the first start.
    void installedProgramFindsItsSamples()
    {
        // A fresh, empty config folder makes this the program's first start, with no stored
        // settings.
        QTemporaryDir config;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program show its window with no display. The test
        // expects exit code 0 and a "shown_ms: " line in its output.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TESSALINE_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        QByteArray output;
        QCOMPARE(Run(m_prefix.filePath(QStringLiteral("bin/tessaline")), {}, &output, environment), 0);
        QVERIFY2(output.contains("shown_ms: "), output.constData());

        // This reads the settings file the program wrote into the temporary config folder.
        QSettings store(config.filePath(QStringLiteral("Kestrova.conf")), QSettings::IniFormat);
        const QString samples = UnscrambleText(store.value(QStringLiteral("Tessaline/Snapshot")).toString(),
                                               QLatin1String(kSampleKey));
        // The expected value is the sample names sorted case-insensitively, each prefixed with the
        // installed Samples folder and joined by '|'. For source files b.jpg and A.jpg it is
        // <program>/Samples/A.jpg|<program>/Samples/b.jpg.
        QStringList expected;
        for (const QString& name : QDir(QStringLiteral(SAMPLES_SOURCE)).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
            expected << programFolder() + QStringLiteral("/Samples/") + name;
        QCOMPARE(samples, expected.join(QLatin1Char('|')));
    }

private:
    // PROGRAM_FOLDER is taken relative to the install prefix.
    QString programFolder() const { return m_prefix.filePath(QStringLiteral(PROGRAM_FOLDER)); }

    // The prefix holds the one install that every slot inspects, and it is removed when the test
    // object is destroyed.
    QTemporaryDir m_prefix;
};

// A core application is enough because the installed program runs in its own process.
QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
