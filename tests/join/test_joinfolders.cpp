// C++
#include <cerrno>
#include <cstdio>

// POSIX
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Qt
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Local
#include "join/joinenvironment.h"
#include "join/joinjob.h"
#include "join/pendingoutput.h"
#include "support/badinputfixtures.h"
#include "support/enginefixtures.h"
#include "support/engineuser.h"
#include "support/joinrig.h"
#include "support/testpictures.h"

using namespace tessaline;

namespace {
// What the bar reads from the moment the tool is about to run until it has ended.
const QString kJoiningText = QStringLiteral("Processing: joining files... ");

// A fake tool that waits for the file go, then writes a few bytes to its output, its last argument.
QByteArray ToolWaitingFor(const QString& go)
{
    return QStringLiteral("while [ ! -e '%1' ]; do sleep 0.01; done; for last; do :; done; echo picture > \"$last\"")
        .arg(go)
        .toUtf8();
}

// Runs action once the tool runs: the job waits for it then, and a timer fires in that wait. Once:
// the bar reads the same text again when the tool has ended.
void WhileTheToolRuns(JoinRig& rig, const std::function<void()>& action)
{
    rig.progress.onText = [action, started = false](const QString& text) mutable {
        // Seen on the join's thread; the action runs on the test's while the join goes on.
        if (text == kJoiningText && !started)
            QMetaObject::invokeMethod(QCoreApplication::instance(), action, Qt::QueuedConnection);
        started = started || text == kJoiningText;
    };
}

QByteArray ContentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}
}

// Where the joined picture is written and what the job reads and removes, against file systems
// without the usual guarantees, another local user, and files swapped while a join runs.
class TestJoinFolders : public QObject
{
    Q_OBJECT

private slots:
    void savesOnACardWithoutRenameOrLinks_data();
    void savesOnACardWithoutRenameOrLinks();
    void failedCopyLeavesTheCardAsItWas();
    void otherUserCannotRedirectTheOutput();
    void swappedTempLinkRedirectsNoRemoval();
    void unusualTemporaryFolders_data();
    void unusualTemporaryFolders();
    void toolReadsWhatTheJobChecked_data();
    void toolReadsWhatTheJobChecked();
    void noFreeNameIsRefusedBeforeTheToolRuns();

private:
    QString picture(const QString& name, QSize size, int quality = 85);

    QTemporaryDir m_pictures;
};

QString TestJoinFolders::picture(const QString& name, QSize size, int quality)
{
    const QString path = m_pictures.filePath(name);
    return QFile::exists(path) ? path : MakeJpeg(path, size, quality);
}

void TestJoinFolders::savesOnACardWithoutRenameOrLinks_data()
{
    QTest::addColumn<bool>("tempOnCard");
    QTest::addColumn<bool>("nameTaken");
    QTest::newRow("a free name, the temporary folder elsewhere") << false << false;
    QTest::newRow("joined.jpg taken, the temporary folder elsewhere") << false << true;
    QTest::newRow("joined.jpg taken, the temporary folder on the card") << true << true;
}

void TestJoinFolders::savesOnACardWithoutRenameOrLinks()
{
    QFETCH(bool, tempOnCard);
    QFETCH(bool, nameTaken);
    // umask=077: a folder on the card is private enough to be the temporary folder.
    ExfatFileSystem card(4096, tempOnCard ? QStringLiteral("umask=077") : QString());
    // The card is the file system the fault needs.
    const QByteArray probe = QFile::encodeName(WriteTestFile(card.filePath("probe"), "p"));
    const QByteArray other = QFile::encodeName(card.filePath("other"));
    QCOMPARE(::renameat2(AT_FDCWD, probe.constData(), AT_FDCWD, other.constData(), RENAME_NOREPLACE), -1);
    QCOMPARE(errno, EINVAL);
    QCOMPARE(::link(probe.constData(), other.constData()), -1);
    QCOMPARE(errno, EPERM);
    QVERIFY(QFile::remove(card.filePath("probe")));

    QVERIFY(QDir(card.path()).mkdir("photos"));
    const QString out = card.filePath("photos");
    if (nameTaken)
        WriteTestFile(out + "/joined.jpg", "the user's own");
    JoinRig rig(out);
    if (tempOnCard) {
        QVERIFY(QDir(card.path()).mkdir("temp"));
        rig.environment.temporaryFolder = card.filePath("temp");
    }
    rig.files = QStringList{picture("a.jpg", QSize(40, 30)), picture("b.jpg", QSize(40, 30))};
    rig.run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    const QString written = out + (nameTaken ? "/joined1.jpg" : "/joined.jpg");
    QCOMPARE(rig.lastOutputPath(), written);
    QCOMPARE(PictureSizeOf(written), QSize(80, 30));
    QCOMPARE(EntriesOf(out), nameTaken ? QStringList({"joined.jpg", "joined1.jpg"}) : QStringList{"joined.jpg"});
    if (nameTaken)
        QCOMPARE(ContentsOf(out + "/joined.jpg"), QByteArray("the user's own"));
    QCOMPARE(EntriesOf(tempOnCard ? card.filePath("temp") : rig.temp.path()), QStringList());
}

// The picture is copied under its free name, made exclusively; a copy that fails goes again.
void TestJoinFolders::failedCopyLeavesTheCardAsItWas()
{
    ExfatFileSystem card;
    struct statvfs room {};
    QVERIFY(::statvfs(QFile::encodeName(card.path()).constData(), &room) == 0);
    const qint64 freeBytes = qint64(room.f_bavail) * qint64(room.f_frsize);
    WriteTestFile(card.filePath("filler"), QByteArray(freeBytes - 64 * 1024, 'x'));
    const FolderSnapshot before = SnapshotOf(card.path());
    JoinRig rig(card.path());
    rig.files = QStringList{picture("wide.jpg", QSize(900, 600), 98), picture("wide.jpg", QSize(900, 600), 98)};
    rig.run();
    QCOMPARE(rig.dialogs.messages, QStringList{"The pictures could not be joined. Cannot save the joined picture as "
                                               + card.filePath("joined.jpg") + ": No space left on device"});
    QCOMPARE(SnapshotOf(card.path()), before);
    QCOMPARE(rig.tempFiles(), QStringList());
}

// Others may write to the output folder (mode 777, no sticky bit): the one thing they could swap
// for a link to a file of the user's is the name the picture gets, and it is never followed.
void TestJoinFolders::otherUserCannotRedirectTheOutput()
{
    const EngineTestUser other = UnprivilegedEngineUser();
    QTemporaryDir root;
    QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), 0755) == 0);
    const QString out = root.filePath("shared");
    QVERIFY(QDir().mkpath(out));
    QVERIFY(::chmod(QFile::encodeName(out).constData(), 0777) == 0);
    QVERIFY(QDir().mkpath(root.filePath("own")));
    const QString precious = WriteTestFile(root.filePath("own/precious.txt"), "the user's own");
    JoinRig rig(out);
    const QString go = rig.fakeFolder.filePath("go");
    rig.useFakeTool(ToolWaitingFor(go));
    rig.files = QStringList{picture("a.jpg", QSize(40, 30))};
    QString attack;
    WhileTheToolRuns(rig, [&] {
        attack = RunAsEngineUser(other, [&] {
            // Every entry the join made in the folder by now, and the free name it chose.
            for (const QString& name : EntriesOf(out))
                QFile::remove(out + "/" + name);
            for (const QString& name : EntriesOf(out) + QStringList{"joined.jpg"})
                QFile::link(precious, out + "/" + name);
            return EntriesOf(out).join(' ');
        });
        WriteTestFile(go, "");
    });
    rig.run();
    QCOMPARE(attack, "joined.jpg");
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QCOMPARE(rig.lastOutputPath(), out + "/joined1.jpg");
    QCOMPARE(ContentsOf(precious), QByteArray("the user's own"));
    QCOMPARE(EntriesOf(out), QStringList({"joined.jpg", "joined1.jpg"}));
    QCOMPARE(QFileInfo(out + "/joined.jpg").symLinkTarget(), precious);
    const QFileInfo written(out + "/joined1.jpg");
    QVERIFY(!written.isSymLink());
    QCOMPARE(written.ownerId(), ::getuid());
    QCOMPARE(ContentsOf(written.filePath()), QByteArray("picture\n"));
}

// TEMP is a link of another user's in a shared folder, which they re-point while the tool runs to a
// folder of theirs where the job's folder's name leads to a folder of the user's.
void TestJoinFolders::swappedTempLinkRedirectsNoRemoval()
{
    const EngineTestUser other = UnprivilegedEngineUser();
    QTemporaryDir root, out;
    QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), 0755) == 0);
    const QString shared = root.filePath("shared");
    const QString mine = root.filePath("mine");
    const QString precious = root.filePath("precious");
    QVERIFY(QDir().mkpath(shared) && QDir().mkpath(mine) && QDir().mkpath(precious + "/inner"));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    WriteTestFile(precious + "/a.txt", "the user's own");
    WriteTestFile(precious + "/inner/b.txt", "the user's own too");
    const QString link = shared + "/temp";
    QCOMPARE(RunAsEngineUser(other, [&] { return QFile::link(mine, link) ? QString() : QStringLiteral("no link"); }),
             QString());
    const FolderSnapshot preciousBefore = SnapshotOf(precious);

    JoinRig rig(out.path());
    rig.environment.temporaryFolder = link;
    const QString go = rig.fakeFolder.filePath("go");
    rig.useFakeTool(ToolWaitingFor(go));
    rig.files = QStringList{picture("a.jpg", QSize(40, 30))};
    QString attack;
    WhileTheToolRuns(rig, [&] {
        const QStringList jobFolders = EntriesOf(mine);
        attack = RunAsEngineUser(other, [&] {
            const QString theirs = shared + "/theirs";
            QDir().mkpath(theirs);
            for (const QString& name : jobFolders)
                QFile::link(precious, theirs + "/" + name);
            QFile::remove(link);
            return QFile::link(theirs, link) ? jobFolders.join(' ') : QStringLiteral("no link");
        });
        WriteTestFile(go, "");
    });
    rig.run();
    QVERIFY2(attack.startsWith("tessaline-"), qPrintable(attack));
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QCOMPARE(EntriesOf(out.path()), QStringList{"joined.jpg"});
    QCOMPARE(ContentsOf(out.filePath("joined.jpg")), QByteArray("picture\n"));
    QCOMPARE(SnapshotOf(precious), preciousBefore);
    QCOMPARE(EntriesOf(mine), QStringList());
    QCOMPARE(EntriesOf(shared + "/theirs"), QStringList{attack});
}

void TestJoinFolders::unusualTemporaryFolders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("relative");
    // The tool reads "%d" in a file name as a frame number, "[...]" as the frames to read.
    QTest::newRow("%d") << "t%d" << false;
    QTest::newRow("brackets and %%") << "t[0] 100%%" << false;
    QTest::newRow("relative") << "t%d rel" << true;
}

void TestJoinFolders::unusualTemporaryFolders()
{
    QFETCH(QString, name);
    QFETCH(bool, relative);
    QTemporaryDir root, out;
    QVERIFY(QDir(root.path()).mkdir(name));
    QProcessEnvironment variables;
    variables.insert("PATH", "/usr/bin:/bin");
    variables.insert("TEMP", relative ? name : root.filePath(name));
    const QString before = QDir::currentPath();
    QDir::setCurrent(root.path());
    const JoinEnvironment environment = JoinEnvironment::FromVariables(variables);
    // A relative TEMP names the folder it named at start: the program may change its folder later.
    QDir::setCurrent(before);
    QCOMPARE(environment.temporaryFolder, root.filePath(name));

    JoinRig rig(out.path());
    rig.environment = environment;
    rig.files = QStringList{picture("a.jpg", QSize(40, 30)), picture("b.jpg", QSize(40, 30))};
    rig.run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QCOMPARE(PictureSizeOf(out.filePath("joined.jpg")), QSize(80, 30));
    QCOMPARE(EntriesOf(root.filePath(name)), QStringList());
}

void TestJoinFolders::toolReadsWhatTheJobChecked_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("refused");
    QTest::newRow("swapped for a named pipe after the list was checked") << "fifo" << true;
    QTest::newRow("/proc/kmsg listed") << "kmsg" << true;
    QTest::newRow("swapped for a larger picture after it was measured") << "swap" << false;
    QTest::newRow("a listed link to a picture") << "link" << false;
}

// Nothing in measuring or joining blocks: a named pipe or /proc/kmsg would wait for good.
void TestJoinFolders::toolReadsWhatTheJobChecked()
{
    QFETCH(QString, kind);
    QFETCH(bool, refused);
    QTemporaryDir out, inputs;
    const QString first = MakeJpeg(inputs.filePath("a.jpg"), QSize(40, 30));
    QString listed = first;
    if (kind == "kmsg") {
        listed = QStringLiteral("/proc/kmsg");
    } else if (kind == "link") {
        listed = inputs.filePath("link.jpg");
        QVERIFY(QFile::link(first, listed));
    }
    JoinRig rig(out.path());
    rig.files = QStringList{listed, picture("b.jpg", QSize(40, 30))};
    rig.progress.onText = [&](const QString& text) {
        // Before the first file is measured, after the job checked the list.
        if (kind == "fifo" && text == "Processing: a.jpg") {
            QFile::remove(first);
            QCOMPARE(::mkfifo(QFile::encodeName(first).constData(), 0600), 0);
        }
        // The first file measured, the tool not yet run.
        if (kind == "swap" && text == "Processing: b.jpg") {
            const QString larger = MakeJpeg(inputs.filePath("larger.jpg"), QSize(400, 300));
            QCOMPARE(::rename(QFile::encodeName(larger).constData(), QFile::encodeName(first).constData()), 0);
        }
    };
    const QStringList inputsBefore = EntriesOf(inputs.path());
    rig.run();
    if (refused) {
        QCOMPARE(rig.dialogs.messages,
                 QStringList{"The pictures could not be joined. These entries are not files that can be read as pictures:\r\n"
                             + listed});
        QCOMPARE(EntriesOf(out.path()), QStringList());
    } else {
        QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
        QCOMPARE(EntriesOf(out.path()), QStringList{"joined.jpg"});
        QCOMPARE(PictureSizeOf(out.filePath("joined.jpg")), QSize(80, 30));
    }
    QVERIFY(rig.dialogs.errors.isEmpty());
    QCOMPARE(EntriesOf(inputs.path()), inputsBefore);
    QCOMPARE(rig.tempFiles(), QStringList());
}

// Each "joined" name grows from the last (joined12.jpg, joined123.jpg, ...): after about 118 of them
// the next is longer than the file system takes.
void TestJoinFolders::noFreeNameIsRefusedBeforeTheToolRuns()
{
    QTemporaryDir out;
    QString name = out.filePath("joined.jpg");
    for (int counter = 1; NameFitsFolder(name); ++counter) {
        WriteTestFile(name, "");
        name = NextOutputCandidate(name, counter);
    }
    const QStringList before = EntriesOf(out.path());
    QVERIFY(before.size() > 100);
    JoinRig rig(out.path());
    const QString marker = rig.fakeFolder.filePath("tool-ran");
    rig.useFakeTool("touch '" + QFile::encodeName(marker) + "'");
    rig.files = QStringList{picture("a.jpg", QSize(40, 30))};
    rig.run();
    QCOMPARE(rig.dialogs.messages,
             QStringList{"The pictures could not be joined. Every name for the joined picture up to the longest file "
                         "name the folder " + out.path() + " allows is taken. Move or rename some joined pictures "
                         "there, or choose another folder."});
    QVERIFY(!QFile::exists(marker));
    QCOMPARE(EntriesOf(out.path()), before);
    QCOMPARE(rig.tempFiles(), QStringList());
}

QTEST_GUILESS_MAIN(TestJoinFolders)
#include "test_joinfolders.moc"
