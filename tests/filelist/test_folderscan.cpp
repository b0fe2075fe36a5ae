// C++
#include <optional>

// POSIX
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "common/stoptoken.h"
#include "filelist/filelisting.h"
#include "filelist/folderscan.h"
#include "filelist/nontextnames.h"
#include "filelist/wildcardpattern.h"
#include "support/foldertree.h"
#include "support/engineuser.h"
#include "support/scanrigs.h"

using namespace tessaline;

namespace {
// Runs the scan probe (see scanprobe.cpp), as an unprivileged user when asked, and returns its
// output lines.
QStringList RunProbe(const QStringList& arguments, bool unprivileged = false)
{
    // Only a root test run needs the switch; when the test already runs as another user, the probe
    // simply inherits that identity.
    QProcess probe;
    if (unprivileged && geteuid() == 0) {
        const EngineTestUser user = UnprivilegedEngineUser();
        // The modifier runs in the child after the fork and before the probe starts, so only the
        // probe changes user. If BecomeUser returns anything other than nullptr, the child ends
        // with code 126 and the probe never runs with the test's rights.
        probe.setChildProcessModifier([user] {
            if (BecomeUser(user) != nullptr)
                _exit(126);
        });
    }
    // SCAN_PROBE is a macro holding the probe's path.
    probe.start(QStringLiteral(SCAN_PROBE), arguments);
    // A probe that fails or runs past 60 seconds only logs its error output here. Whatever it
    // printed is still returned, so the caller's comparison shows the difference.
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        qWarning("scan probe failed: %s", probe.readAllStandardError().constData());
    // Empty lines are dropped, so the final newline adds no empty entry.
    return QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The list starts with the given folder and is grown in place by the scan, so the result begins
// with that folder unless the scan takes it out. The output is finished after the scan returns and
// before the caller reads scan.errors.
QStringList Scanned(const QString& folder, RecordedScan& scan)
{
    QStringList folders{folder};
    NonTextNames nonText;
    GetSubDirectories2016(folders, true, scan.output, StopToken(), nonText);
    scan.output.finish();
    return folders;
}

// Turns the relative paths the rows are written in into absolute ones. For example, the prefix
// "/tmp/x/" with "A/" gives "/tmp/x/A/".
QStringList Prefixed(const QString& prefix, const QStringList& texts)
{
    QStringList result;
    for (const QString& text : texts)
        result << prefix + text;
    return result;
}

// A QVERIFY2 failure here returns only from this helper. The calling test keeps running, but the
// failure is recorded.
void SetMode(const QString& path, mode_t mode)
{
    QVERIFY2(chmod(QFile::encodeName(path).constData(), mode) == 0, qPrintable(path));
}
}

class TestFolderScan : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void subFolders_data();
    void subFolders();
    void undecodableNames();
    void pseudoFileSystemsAreNotEntered_data();
    void pseudoFileSystemsAreNotEntered();
    void pseudoFileSystemsMountedInTheTree();
    void onlyRegularFilesAreListed();
    void longPathsAreListedNotDescended();
    void vanishedFolderIsDropped_data();
    void vanishedFolderIsDropped();
    void stopEndsTheScanEarly();
    void unreadableFoldersAndFilesAsUnprivilegedUser();
    void unsafeChars_data();
    void unsafeChars();
    void wildcard_data();
    void wildcard();
    void listing_data();
    void listing();
    void listingOf130Files();

private:
    // init runs before every test function and every data row. Each emplace destroys the previous
    // QTemporaryDir, which removes its folder, so every row starts in a new empty folder.
    std::optional<QTemporaryDir> m_dir;
    // The root ends with a slash, so relative tree paths can be appended to it directly.
    QString m_root;
};

void TestFolderScan::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path() + QLatin1Char('/');
}

// As the rows use it, a tree entry ending in a slash is a folder, one with " -> " is a link to the
// text after the arrow, and anything else is a file.
void TestFolderScan::subFolders_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("expected");
    // Breadth first means all of A's children come before any grandchild. Here that is A1 and A2,
    // then A1x. Files such as f.jpg never appear in the folder list.
    QTest::newRow("three levels, breadth first") << QStringList{"A/A1/A1x/", "A/A2/", "A/A1/f.jpg"}
                                                 << QStringList{"A/", "A/A1/", "A/A2/", "A/A1/A1x/"};
    QTest::newRow("no sub-folders") << QStringList{"A/x.jpg"} << QStringList{"A/"};
    // The expected order matches comparing upper-cased names. '_' (95) sorts after 'C' (67),
    // although it would sort before the lower-case 'a' (97).
    QTest::newRow("siblings in listing order") << QStringList{"A/b/", "A/C/", "A/a/", "A/_u/", "A/a/z/"}
                                               << QStringList{"A/", "A/a/", "A/b/", "A/C/", "A/_u/", "A/a/z/"};
    QTest::newRow("dot-folders are scanned") << QStringList{"A/.hidden/deep/"}
                                             << QStringList{"A/", "A/.hidden/", "A/.hidden/deep/"};
    // A control character, '?' and U+0085 each remove the whole folder, so bad\x01/x is missing
    // too. The accented name is kept and sorts before "ok".
    QTest::newRow("unsafe names are left out with their tree")
        << QStringList{"A/ok/", "A/bad\x01/x/", "A/q?/", QStringLiteral("A/nel\u0085/"), QStringLiteral("A/caf\u00e9/")}
        << QStringList{"A/", "A/caf\u00e9/", "A/ok/"};
    // Neither up, self, nor the a/b pair that point at each other adds a folder, and none of them
    // is reported as an error. The real folder holding the pair is still listed.
    QTest::newRow("links back into the scan are not followed")
        << QStringList{"A/B/", "A/B/up -> ..", "A/B/self -> .", "A/B/loop/a -> b", "A/B/loop/b -> a"}
        << QStringList{"A/", "A/B/", "A/B/loop/"};
    // A Wine prefix links its drive z: to the root of the whole system.
    QTest::newRow("links out of the tree are not followed")
        << QStringList{"A/B/", "A/out -> ../X", "A/dosdevices/z: -> /", "A/up -> ..", "A/B/in -> ../C", "A/C/c/", "X/x/"}
        << QStringList{"A/", "A/B/", "A/C/", "A/dosdevices/", "A/C/c/"};
    // A dead link and a link to a file add no folder to the list.
    QTest::newRow("links to missing folders and to files") << QStringList{"A/dead -> nowhere", "A/f.jpg", "A/lf -> f.jpg"}
                                                           << QStringList{"A/"};
}

// Every row must also end without any reported error, so a skipped link or name is silent.
void TestFolderScan::subFolders()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, expected);
    MakeFolderTree(m_root, tree);
    RecordedScan scan;
    QCOMPARE(Scanned(m_root + QStringLiteral("A/"), scan), Prefixed(m_root, expected));
    QCOMPARE(scan.errors, QStringList());
}

// Bytes that are not valid in the file-name encoding cannot be opened through their text again:
// they are left out and counted where they are.
void TestFolderScan::undecodableNames()
{
    MakeFolderTree(m_root, {"A/ok.jpg", "A/B/"});
    MakeEntryNamedByBytes(m_root + QStringLiteral("A"), "bad\xff/");
    MakeEntryNamedByBytes(m_root + QStringLiteral("A"), "\xfe.jpg");
    MakeEntryNamedByBytes(m_root + QStringLiteral("A/B"), "lat\xe9.jpg");
    MakeEntryNamedByBytes(m_root + QStringLiteral("A/B"), "lat\xe9.txt");
    RecordedScan scan;
    QStringList folders{m_root + QStringLiteral("A/")};
    NonTextNames nonText;
    // The scan is called directly rather than through Scanned, so that nonText can be inspected
    // afterwards.
    GetSubDirectories2016(folders, true, scan.output, StopToken(), nonText);
    QCOMPARE(folders, Prefixed(m_root, {"A/", "A/B/"}));
    QStringList skipped;
    // The skipped list is filtered by the pattern too. Only the .jpg name is reported, shown with
    // U+FFFD in place of the bad byte, while the .txt twin is not listed there.
    QCOMPARE(ListFilesInFolder(m_root + QStringLiteral("A/B"), {QStringLiteral("*.jpg")}, &skipped), QStringList());
    QCOMPARE(skipped, QStringList{QStringLiteral("lat\ufffd.jpg")});
    // The file named with \xfe is left out of the listing just like the one in B.
    QCOMPARE(ListFilesInFolder(m_root + QStringLiteral("A"), QStringLiteral("*")), QStringList{"ok.jpg"});
    // The message counts only the folder bad\xff. Its parts are joined with "\r\n", and it ends
    // with the folder the bad name was found in.
    QCOMPARE(nonText.message(), QStringLiteral("1 folder was left out: its name is not valid text (UTF-8). Rename it "
                                               "to add it.\r\n\r\nIn:\r\n")
                                    + m_root + QStringLiteral("A"));
    RemoveFolderTree(m_root + QStringLiteral("A"));
}

// The kernel's own file systems are never entered, whether given, mounted inside the tree or
// reached through a link; the scan of each ends at once.
void TestFolderScan::pseudoFileSystemsAreNotEntered_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("proc") << "/proc/";
    QTest::newRow("sysfs") << "/sys/";
    QTest::newRow("devpts") << "/dev/pts/";
}

void TestFolderScan::pseudoFileSystemsAreNotEntered()
{
    QFETCH(QString, folder);
    // The row is skipped when that file system is not mounted on this machine.
    if (!QFileInfo(folder).isDir())
        QSKIP("not mounted here");
    RecordedScan scan;
    // Even the given folder is taken out of the result, and no error is reported for it.
    QCOMPARE(Scanned(folder, scan), QStringList());
    QCOMPARE(scan.errors, QStringList());
}

// Mount points inside the tree: proc and devtmpfs are passed over with everything below them,
// a tmpfs (a user's file system) is scanned. Mounting needs the right to mount.
void TestFolderScan::pseudoFileSystemsMountedInTheTree()
{
    MakeFolderTree(m_root, {"A/proc/", "A/dev/", "A/tmp/"});
    const QByteArray root = QFile::encodeName(m_root);
    // Only the first mount decides whether the test can run. The unmount guard is set up after it
    // succeeds, so a skipped run leaves nothing to undo.
    if (mount("proc", root + "A/proc", "proc", 0, nullptr) != 0)
        QSKIP("no right to mount");
    // The guard detaches all three points, including any that a failing QVERIFY below left
    // unmounted; those failures are ignored. It also runs when a QVERIFY returns early, so no
    // mount outlives the test.
    const auto unmount = qScopeGuard([&] {
        for (const char* point : {"A/proc", "A/dev", "A/tmp"})
            umount2(root + point, MNT_DETACH);
    });
    QVERIFY(mount("devtmpfs", root + "A/dev", "devtmpfs", 0, nullptr) == 0);
    QVERIFY(mount("tmpfs", root + "A/tmp", "tmpfs", 0, nullptr) == 0);
    // t/ is created after the tmpfs is mounted, so it lives on the tmpfs and not in the folder the
    // mount now covers.
    MakeFolderTree(m_root, {"A/tmp/t/"});
    RecordedScan scan;
    // A/proc and A/dev are missing from the result although they exist as folders under the
    // mounts.
    QCOMPARE(Scanned(m_root + QStringLiteral("A/"), scan), Prefixed(m_root, {"A/", "A/tmp/", "A/tmp/t/"}));
}

// Named pipes, sockets and devices are never listed, in a folder of their own or reached through
// a link; a link out of the tree to a file is a file.
void TestFolderScan::onlyRegularFilesAreListed()
{
    // null.jpg and zero.jpg lead to character devices. out.jpg leads out of F to a regular file in
    // X.
    MakeFolderTree(m_root, {"F/photo.jpg", "F/null.jpg -> /dev/null", "F/zero.jpg -> /dev/zero", "X/out.jpg",
                            "F/out.jpg -> ../X/out.jpg"});
    // The pipe and the socket are given the .jpg ending, so only their type keeps them out of the
    // list.
    MakeFifo(m_root + QStringLiteral("F/pipe.jpg"));
    MakeSocket(m_root + QStringLiteral("F/socket.jpg"));
    QCOMPARE(ListFilesInFolder(m_root + QStringLiteral("F"), QStringLiteral("*.jpg")),
             (QStringList{"out.jpg", "photo.jpg"}));
}

// The tree is a chain of folders with 50-character names, made until the path reaches 260
// characters, with one more folder below the last.
void TestFolderScan::longPathsAreListedNotDescended()
{
    const QString name(50, QLatin1Char('n'));
    QStringList expected{m_root};
    QString path = m_root;
    // Each step adds 51 characters. With a root of 20 characters, the paths are 71, 122, 173, 224
    // and 275 characters long. The loop stops at 275, and that folder is still expected in the
    // list.
    while (path.size() < 260) {
        path += name + QLatin1Char('/');
        expected << path;
    }
    // The folder created below the last expected path is not in the expected list, which shows
    // that a listed long path is not entered.
    QVERIFY(QDir().mkpath(path + name));
    RecordedScan scan;
    QCOMPARE(Scanned(m_root, scan), expected);
}

void TestFolderScan::vanishedFolderIsDropped_data()
{
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("errors");
    // The replacement column names what takes A's place. An empty value means A is only removed.
    QTest::newRow("removed") << "" << QStringList{"B/", "B/b1/"} << QStringList{};
    QTest::newRow("replaced by a file") << "file" << QStringList{"B/", "B/b1/"} << QStringList{};
    // A link to itself is the one case where A stays in the list and one error is reported. The
    // expected text is the location string as the report shows it.
    QTest::newRow("replaced by a link to itself") << "loop" << QStringList{"A/", "B/", "B/b1/"}
                                                  << QStringList{"in Dornwick2021/08/31.AddFolder.GetSubDirectories2016 at line 106"};
}

// The scan hands over its batch after it has found A present and before it reads A, and the
// folder may change in between: A that is gone or no folder any more is dropped silently; any
// other failure is reported; either way the scan goes on with B.
void TestFolderScan::vanishedFolderIsDropped()
{
    QFETCH(QString, replacement);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, errors);
    MakeFolderTree(m_root, {"A/a1/", "B/b1/"});
    const QString a = m_root + QStringLiteral("A");
    RecordedScan scan;
    bool changed = false;
    // std::exchange lets only the first hand-over change A. Later hand-overs find changed already
    // set and return at once.
    scan.onHandOver = [&] {
        if (std::exchange(changed, true))
            return;
        // A is removed with a1 inside it, so a1 cannot show up in any row.
        QDir(a).removeRecursively();
        if (replacement == QLatin1String("file"))
            QFile(a).open(QIODevice::WriteOnly);
        else if (replacement == QLatin1String("loop"))
            QFile::link(a, a);
    };
    QVERIFY(scan.waitPastHandOverInterval());
    // A is listed before B so that the change happens to a folder the scan has found but not yet
    // read.
    QStringList folders{a + QLatin1Char('/'), m_root + QStringLiteral("B/")};
    NonTextNames nonText;
    GetSubDirectories2016(folders, true, scan.output, StopToken(), nonText);
    // This confirms that the hand-over happened, so each row really tested a changed folder.
    QVERIFY(changed);
    QCOMPARE(folders, Prefixed(m_root, expected));
    // The counts are compared first, so the loop below can index both lists.
    QCOMPARE(scan.errors.size(), errors.size());
    // Each report must contain the expected location with "\r\n" before it and "\r\r" after it.
    for (qsizetype i = 0; i < errors.size(); ++i)
        QVERIFY2(scan.errors[i].contains(QStringLiteral("\r\n") + errors[i] + QStringLiteral("\r\r")),
                 qPrintable(scan.errors[i]));
}

// A stop requested while the scan runs (the window closing) ends it at its next check: it returns
// without reading further.
void TestFolderScan::stopEndsTheScanEarly()
{
    MakeFolderTree(m_root, {"A/a1/a2/", "B/"});
    StopToken stop;
    RecordedScan scan;
    // A stop is requested at every hand-over. The first one is enough to end the scan.
    scan.onHandOver = [&] { stop.request(); };
    QVERIFY(scan.waitPastHandOverInterval());
    QStringList folders{m_root};
    NonTextNames nonText;
    GetSubDirectories2016(folders, true, scan.output, stop, nonText);
    // A and B exist, yet neither is added: the list is still just the starting folder, and no
    // error is reported.
    QCOMPARE(folders, QStringList{m_root});
    QCOMPARE(scan.errors, QStringList());
}

void TestFolderScan::unreadableFoldersAndFilesAsUnprivilegedUser()
{
    // Somewhere the unprivileged user can reach, whatever TMPDIR says.
    QTemporaryDir dir(QStringLiteral("/tmp/tessaline-scan-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    MakeFolderTree(root, {"top.jpg", "a/inner.jpg", "b/ok.jpg", "b/secret.jpg", "c/d/visible.jpg", "e/"});
    // The temporary folder is made readable and enterable for everyone, so the other user can
    // reach the tree below it.
    SetMode(dir.path(), 0755);
    // With no rights, a can be neither listed nor entered, so a/ and inner.jpg both go missing.
    SetMode(root + QStringLiteral("a"), 0);
    SetMode(root + QStringLiteral("b/secret.jpg"), 0);
    // With 0311 the other user can enter c but not list it. c/ and c/d/ are both missing, and so
    // is visible.jpg.
    SetMode(root + QStringLiteral("c"), 0311);

    // The probe runs as an unprivileged user because root would pass these permission bits. The
    // empty relative entry stands for the root itself.
    QCOMPARE(RunProbe({QStringLiteral("scan"), root}, true), Prefixed(QStringLiteral("folder: ") + root, {"", "b/", "e/"}));
    // secret.jpg is missing although ok.jpg next to it is listed, so an unreadable file is left
    // out without hiding its folder.
    QCOMPARE(RunProbe({QStringLiteral("add"), root, QStringLiteral("*.jpg")}, true),
             Prefixed(QStringLiteral("file: ") + root, {"top.jpg", "b/ok.jpg"}));
}

void TestFolderScan::unsafeChars_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("unsafe");
    QTest::newRow("plain") << "Photos 2021" << false;
    QTest::newRow("accents and other scripts") << QStringLiteral("Caf\u00e9 \u65e5\u672c") << false;
    // Together the rows mark the unsafe codes: 31 and below (tab is 9), 127 through 159, plus '?'
    // and U+FFFD.
    QTest::newRow("code 160 is the first safe one above 126") << QStringLiteral("a\u00a0b") << false;
    QTest::newRow("tab") << "a\tb" << true;
    QTest::newRow("code 31") << "a\x1f" << true;
    QTest::newRow("code 127") << "a\x7f" << true;
    QTest::newRow("code 159") << QStringLiteral("a\u009f") << true;
    QTest::newRow("question mark") << "why?" << true;
    QTest::newRow("undecodable bytes") << QStringLiteral("a\ufffd") << true;
}

void TestFolderScan::unsafeChars()
{
    QFETCH(QString, name);
    QTEST(HasUnsafeChars(name), "unsafe");
}

void TestFolderScan::wildcard_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("extension ignores case") << "*.jpg" << "A.JPG" << true;
    QTest::newRow("extension must end the name") << "*.jpg" << "a.jpg.bak" << false;
    // "*.*" also takes a name with no dot at all.
    QTest::newRow("star dot star takes names without a dot") << "*.*" << "README" << true;
    QTest::newRow("trailing dot star takes the bare stem") << "a*.*" << "abc" << true;
    // The bare stem must still match "a*", so "bc" fails.
    QTest::newRow("trailing dot star keeps the stem's rule") << "a*.*" << "bc" << false;
    // '?' takes exactly one character, so the two characters "12" fail.
    QTest::newRow("question mark is one character") << "a?.jpg" << "a12.jpg" << false;
    // If the first "*b" stopped at the first b, "zb" would be left over. The star must take "ybz"
    // so that the final b ends the name.
    QTest::newRow("star backtracks") << "*a*b" << "xaybzb" << true;
    // The space stays in the pattern, so only a name containing ". jpg" would match.
    QTest::newRow("typed text is not trimmed") << "*. jpg" << "a.jpg" << false;
    // "*..jpg" needs two dots before jpg, so "a.jpg" fails.
    QTest::newRow("leading dot is kept") << "*..jpg" << "a.jpg" << false;
}

void TestFolderScan::wildcard()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QTEST(WildcardPattern(pattern).matches(name), "matches");
}

void TestFolderScan::listing_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");
    // In upper case the order is '.' (46), then A, then B, then '_' (95), then '~' (126). c.jpeg
    // and note.txt do not match, and the folder sub.jpg is left out.
    QTest::newRow("by upper-cased name, dot-files included, folders out")
        << QStringList{"b.JPG", "A.jpg", "_x.jpg", "c.jpeg", ".h.jpg", "~t.jpg", "sub.jpg/", "note.txt"} << "*.jpg"
        << QStringList{".h.jpg", "A.jpg", "b.JPG", "_x.jpg", "~t.jpg"};
    QTest::newRow("star takes everything") << QStringList{"a", "b.txt", "sub/"} << "*" << QStringList{"a", "b.txt"};
    // A link to a file is listed under the link's own name. A dead link and a link to a folder are
    // left out.
    QTest::newRow("links count by what they lead to")
        << QStringList{"t.jpg", "l.jpg -> t.jpg", "d.jpg -> nowhere.jpg", "ld.jpg -> sub", "sub/"} << "*.jpg"
        << QStringList{"l.jpg", "t.jpg"};
    QTest::newRow("nothing matches") << QStringList{"a.png"} << "*.jpg" << QStringList{};
    QTest::newRow("empty folder") << QStringList{"sub/"} << "*" << QStringList{};
}

void TestFolderScan::listing()
{
    QFETCH(QStringList, tree);
    QFETCH(QString, pattern);
    MakeFolderTree(m_root + QStringLiteral("L/"), tree);
    // The same listing is expected with and without a trailing slash.
    QTEST(ListFilesInFolder(m_root + QStringLiteral("L"), pattern), "expected");
    QTEST(ListFilesInFolder(m_root + QStringLiteral("L/"), pattern), "expected");
}

void TestFolderScan::listingOf130Files()
{
    QStringList names;
    // The numbers are padded to three digits, so creation order is also sorted order and names can
    // serve as the expected list.
    for (int i = 0; i < 130; ++i)
        names << QStringLiteral("f%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    MakeFolderTree(m_root, names);
    // The pipe matches *.jpg but must not be listed.
    QVERIFY(mkfifo(QFile::encodeName(m_root + QStringLiteral("pipe.jpg")).constData(), 0644) == 0);
    QCOMPARE(ListFilesInFolder(m_root, QStringLiteral("*.jpg")), names);
    // A missing folder gives an empty list rather than a failure.
    QCOMPARE(ListFilesInFolder(m_root + QStringLiteral("missing"), QStringLiteral("*")), QStringList());
}

// The tests run under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestFolderScan)
#include "test_folderscan.moc"
