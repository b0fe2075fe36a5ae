// Qt
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "support/programrun.h"
#include "support/testpictures.h"

using namespace tessaline;

namespace {
// Standard output followed by standard error, decoded as local 8-bit text, used only in failure
// messages.
QString Text(const ProgramRun& run)
{
    return QString::fromLocal8Bit(run.standardOutput + run.standardError);
}
}

// The Debian package as cpack makes it from this build: what it holds, what it depends on, and
// the program unpacked from it joining without a display.
class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test: the one package built here is the one the later tests inspect.
    void initTestCase()
    {
        QVERIFY(m_packages.isValid() && m_unpacked.isValid());
        const ProgramRun cpack = RunProgram(QStringLiteral(CPACK_COMMAND),
                                            {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                                             QStringLiteral(BUILD_FOLDER "/CPackConfig.cmake")},
                                            m_packages.path(), QProcessEnvironment::systemEnvironment());
        QVERIFY2(cpack.exitCode == 0, qPrintable(Text(cpack)));
        // Exactly one file may match the pattern, so a missing package or a second one fails here.
        const QStringList packages = QDir(m_packages.path()).entryList({QStringLiteral("tessaline_*.deb")});
        QCOMPARE(packages.size(), 1);
        m_package = m_packages.filePath(packages.first());
    }

    void dependsOnWhatItLinksAndRuns()
    {
        // The Depends field is only searched for each name as a substring, not parsed.
        const ProgramRun info = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_package,
                                                                        QStringLiteral("Depends")},
                                           m_packages.path(), QProcessEnvironment::systemEnvironment());
        QCOMPARE(info.exitCode, 0);
        for (const char* package : {"imagemagick", "qt6-image-formats-plugins", "fonts-liberation", "fonts-wqy-microhei", "libc6", "libqt6core6", "libqt6widgets6", "libqt6network6",
                                    "libqt6dbus6", "libfreetype6"})
            QVERIFY2(info.standardOutput.contains(package), package);
        // Open and Show in Folder need a desktop launcher.
        const ProgramRun recommends = RunProgram(QStringLiteral("dpkg-deb"),
                                                 {QStringLiteral("-f"), m_package, QStringLiteral("Recommends")},
                                                 m_packages.path(), QProcessEnvironment::systemEnvironment());
        QVERIFY(recommends.standardOutput.contains("xdg-utils"));
        const ProgramRun name = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-I"), m_package},
                                           m_packages.path(), QProcessEnvironment::systemEnvironment());
        // The leading space and the newline make the match cover the whole field line, so a longer
        // package name does not pass.
        QVERIFY(name.standardOutput.contains(" Package: tessaline\n"));
    }

    void holdsTheProgramAndItsDesktopFiles()
    {
        // Each entry is padded with a space in front and a newline after, so only a whole path in
        // the listing matches; the first checks that /usr/bin/tessaline is a link into /usr/lib.
        const ProgramRun contents = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_package},
                                               m_packages.path(), QProcessEnvironment::systemEnvironment());
        QCOMPARE(contents.exitCode, 0);
        for (const char* entry : {" ./usr/bin/tessaline -> ../lib/tessaline/tessaline", " ./usr/lib/tessaline/tessaline\n",
                                  " ./usr/share/applications/tessaline.desktop\n",
                                  " ./usr/share/metainfo/org.example.Tessaline.metainfo.xml\n",
                                  " ./usr/share/man/man1/tessaline.1.gz\n",
                                  " ./usr/share/icons/hicolor/scalable/apps/tessaline.svg\n"})
            QVERIFY2(contents.standardOutput.contains(entry), entry);
    }

    void unpackedProgramStartsAndJoins()
    {
        // QtTest runs these slots in declaration order, so this unpacking into m_unpacked must
        // come before desktopEntryAndMetainfoValidate, which reads the files from there.
        const ProgramRun unpack = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_package, m_unpacked.path()},
                                             m_packages.path(), QProcessEnvironment::systemEnvironment());
        QCOMPARE(unpack.exitCode, 0);
        const QString program = m_unpacked.filePath(QStringLiteral("usr/bin/tessaline"));
        const ProgramRun version = RunProgram(program, {QStringLiteral("--version")}, m_packages.path(),
                                              EnvironmentWithoutDisplay());
        // The output must be exactly the name, the version the build was given and one newline.
        QCOMPARE(version.standardOutput, QByteArray("Tessaline " TESSALINE_VERSION "\n"));

        const QString picture = MakeJpeg(m_packages.filePath(QStringLiteral("a.jpg")), QSize(30, 20));
        // Two copies of the 30 x 20 picture, side by side, give the 60 x 20 file checked below,
        // written to the working folder as joined.jpg.
        const ProgramRun join = RunProgram(program, {QStringLiteral("--join"), picture, picture}, m_packages.path(),
                                           EnvironmentWithoutDisplay());
        QCOMPARE(join.exitCode, 0);
        const QString written = m_packages.filePath(QStringLiteral("joined.jpg"));
        // The program prints the path it wrote, in the file system's encoding, followed by a
        // newline.
        QCOMPARE(join.standardOutput, QFile::encodeName(written) + "\n");
        QCOMPARE(PictureSizeOf(written), QSize(60, 20));
    }

    void desktopEntryAndMetainfoValidate()
    {
        // The trailing slash lets the file paths below be built by concatenation.
        const QString share = m_unpacked.filePath(QStringLiteral("usr/share/"));
        const ProgramRun entry = RunProgram(QStringLiteral("desktop-file-validate"),
                                            {share + QStringLiteral("applications/tessaline.desktop")},
                                            m_packages.path(), QProcessEnvironment::systemEnvironment());
        // Both exit code 0 and empty output are required, so a warning that still exits with 0
        // also fails.
        QVERIFY2(entry.exitCode == 0 && entry.standardOutput.isEmpty(), qPrintable(Text(entry)));
        // Offline: the screenshot and home page addresses are not fetched.
        const ProgramRun metainfo = RunProgram(QStringLiteral("appstreamcli"),
                                               {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                share + QStringLiteral("metainfo/org.example.Tessaline.metainfo.xml")},
                                               m_packages.path(), QProcessEnvironment::systemEnvironment());
        QVERIFY2(metainfo.exitCode == 0, qPrintable(Text(metainfo)));
    }

private:
    // Holds the package, the test picture and the joined output, and is the working folder of
    // every run.
    QTemporaryDir m_packages;
    QTemporaryDir m_unpacked;
    QString m_package;
};

// No QApplication is needed, since the program under test runs as a separate process.
QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
