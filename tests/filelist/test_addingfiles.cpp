// C++
#include <functional>
#include <memory>
#include <optional>

// Qt
#include <QFile>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Local
#include "common/busystate.h"
#include "common/stoptoken.h"
#include "filelist/addallinfolder.h"
#include "filelist/addchosenfiles.h"
#include "filelist/addfoldertree.h"
#include "filelist/addingreport.h"
#include "filelist/filedrop.h"
#include "filelist/nontextnames.h"
#include "filelist/openanswer.h"
#include "join/progressstate.h"
#include "program/settingsstore.h"
#include "support/foldertree.h"
#include "support/joinfakes.h"
#include "support/recordingdialogs.h"
#include "support/scanrigs.h"

using namespace tessaline;

namespace {
// Tests each way files get into the list: a folder scan by pattern, the open dialog's answer, a
// drop of file URLs, the paths the program was opened with, and "Add All" with its extension
// prompt. A ScanRig holds the list, the recording dialogs, the busy state, the progress bar and
// the FolderScans that run folder scans. A scan's end is applied by the event loop, so tests wait
// with the QTRY_ macros until the busy state clears, and only then check the list and the boxes.
// init gives every test function a fresh temporary folder, and MakeFolderTree lays out files below
// it.
QStringList Texts(const FileList& files)
{
    QStringList texts;
    // FileList positions run from 1 to count(), not from 0.
    for (int position = 1; position <= files.count(); ++position)
        texts << files.text(position);
    return texts;
}

QMimeData* FileUrls(const QStringList& paths, const QList<QUrl>& others = {})
{
    // The caller owns the returned QMimeData, and the tests hold it in a unique_ptr. The other
    // URLs are placed after the local files.
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls + others);
    return data;
}

// A list whose entry number stopAt asks the scan to stop, as closing the window in the middle of
// a scan does.
class ListThatStopsTheScan : public ListOfPaths
{
public:
    ListThatStopsTheScan(BusyState& busy, int stopAt) : m_busy(busy), m_stopAt(stopAt) {}

    // The path is appended first, and the stop is asked for only after that, so the entry that
    // reaches m_stopAt is kept. With 2 the list ends with two entries.
    void append(const QString& path) override
    {
        ListOfPaths::append(path);
        if (count() == m_stopAt)
            m_busy.requestStop();
    }

private:
    BusyState& m_busy;
    int m_stopAt;
};
}

class TestAddingFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void folderTree_data();
    void folderTree();
    void openAnswer_data();
    void openAnswer();
    void droppedPaths();
    void dropOfPlainTextIsRefused();
    void droppedAddresses_data();
    void droppedAddresses();
    void otherMachinesAreRefusedWithAWord();
    void nonTextNamesAreTold();
    void droppedSystemFoldersAddNothing();
    void dropAddsInDropOrder();
    void noScanInsideAnotherScan();
    void stoppedScanAddsNothingMore();
    void extensionAnswer_data();
    void extensionAnswer();
    void addAllSaysWhatItAdded_data();
    void addAllSaysWhatItAdded();
    void dropAndChoiceSayHowManyWereAdded();
    void missingFilesOpenedWithAreNamedOnce();

private:
    // An optional, so that init can emplace a new temporary folder for each test function.
    // Emplacing destroys the previous QTemporaryDir, which removes its contents.
    std::optional<QTemporaryDir> m_dir;
    QString m_root;
};

void TestAddingFiles::init()
{
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    // m_root ends in '/', so the relative tree entries are simply appended to it.
    m_root = m_dir->path() + QLatin1Char('/');
}

void TestAddingFiles::folderTree_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("expected");
    // The scan goes level by level. First come R's matching files, sorted with case ignored (a.JPG
    // before b.jpg), then those of S and U, then those of S/.hidden and S/T. Files named with a
    // leading '.' or '~' are skipped, yet the folder .hidden is still searched.
    const QStringList jpegs{"R/a.JPG", "R/b.jpg", "R/S/s.jpg", "R/U/u.jpg", "R/S/.hidden/h.jpg", "R/S/T/t.jpg"};
    QTest::newRow("level by level, hidden and ~ names left out") << "*.jpg" << "R" << jpegs;
    QTest::newRow("a trailing separator is normalised away") << "*.jpg" << "R/" << jpegs;
    // "*.*" also matches names with no dot, so README is taken.
    QTest::newRow("star dot star takes every extension and none")
        << "*.*" << "R" << QStringList{"R/a.JPG", "R/b.jpg", "R/README", "R/x.txt", "R/S/s.jpg", "R/U/u.jpg",
                                       "R/S/.hidden/h.jpg", "R/S/T/t.jpg"};
    QTest::newRow("no matching file") << "*.png" << "R" << QStringList{};
}

void TestAddingFiles::folderTree()
{
    QFETCH(QString, pattern);
    QFETCH(QString, folder);
    // sub.jpg/ is a folder whose name matches "*.jpg", and no row expects it among the files.
    MakeFolderTree(m_root, {"R/b.jpg", "R/a.JPG", "R/~t.jpg", "R/.h.jpg", "R/x.txt", "R/README", "R/S/s.jpg",
                            "R/S/.hidden/h.jpg", "R/S/T/t.jpg", "R/S/T/~u.jpg", "R/U/u.jpg", "R/S/sub.jpg/"});
    RecordedScan scan;
    NonTextNames nonText;
    AddFolderTree(m_root + folder, {pattern}, scan.output, StopToken(), nonText);
    scan.output.finish();
    QFETCH(QStringList, expected);
    QCOMPARE(scan.paths, PathsBelow(m_root, expected));
    QCOMPARE(scan.errors, QStringList());
}

void TestAddingFiles::openAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("expected");
    const QChar slash = QLatin1Char('/');
    // The dialog's answer separates the folder and the names with NUL characters.
    const QChar nul = QChar::Null;
    QTest::newRow("cancel") << "" << slash << QStringList{};
    // A single path comes back untouched, doubled slash included. Only the form with several parts
    // is joined and normalised.
    QTest::newRow("one file exactly as returned") << "/p//a.jpg" << slash << QStringList{"/p//a.jpg"};
    // With several parts, the first is the folder and each later name is joined to it. The
    // dialog's order is kept, not sorted.
    QTest::newRow("several in the dialog's order")
        << QStringList{"/p", "b.jpg", "a.jpg"}.join(nul) << slash << QStringList{"/p/b.jpg", "/p/a.jpg"};
    // A root folder already ends in its separator, so the separator is not doubled.
    QTest::newRow("root folder") << QStringList{"/", "a.jpg", "b.jpg", "c.jpg"}.join(nul) << slash
                                 << QStringList{"/a.jpg", "/b.jpg", "/c.jpg"};
    QTest::newRow("drive root") << QStringList{"C:\\", "a.jpg", "b.jpg"}.join(nul) << QChar('\\')
                                << QStringList{"C:\\a.jpg", "C:\\b.jpg"};
    // A later part that is already a full path is taken as it is rather than joined to the folder.
    // "/a//z.jpg" still has its doubled slash normalised.
    QTest::newRow("typed full paths keep their folders")
        << QStringList{"/a", "x.jpg", "/b/y.jpg", "/a//z.jpg"}.join(nul) << slash
        << QStringList{"/a/x.jpg", "/b/y.jpg", "/a/z.jpg"};
    QTest::newRow("typed full paths, drive letters")
        << QStringList{"C:\\a", "x.jpg", "D:\\b\\y.jpg"}.join(nul) << QChar('\\')
        << QStringList{"C:\\a\\x.jpg", "D:\\b\\y.jpg"};
    QTest::newRow("a NUL at the end names no file") << QStringList{"/p", "a.jpg", ""}.join(nul) << slash
                                                    << QStringList{"/p/a.jpg"};
}

void TestAddingFiles::openAnswer()
{
    QFETCH(QString, answer);
    QFETCH(QChar, separator);
    QTEST(PathsFromOpenAnswer(answer, separator), "expected");
}

void TestAddingFiles::droppedPaths()
{
    // The web URL is not a local file, so it is left out of paths. The drop is still accepted for
    // its local files.
    std::unique_ptr<QMimeData> data(
        FileUrls({m_root + QStringLiteral("a b.jpg"), m_root + QStringLiteral("F"), m_root + QStringLiteral("c.pdf")},
                 {QUrl(QStringLiteral("https://example.org/x.jpg"))}));
    QCOMPARE(ReadDrop(*data).paths, PathsBelow(m_root, {"a b.jpg", "F", "c.pdf"}));
    QVERIFY(AcceptsDrop(*data));
}

void TestAddingFiles::dropOfPlainTextIsRefused()
{
    QMimeData text;
    text.setText(m_root + QStringLiteral("a.jpg"));
    // Plain text that names a path is not read as a file. A drop that holds only web URLs is
    // refused as well.
    QCOMPARE(ReadDrop(text).paths, QStringList());
    QVERIFY(!AcceptsDrop(text));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.jpg"))});
    QVERIFY(!AcceptsDrop(web));
}

void TestAddingFiles::droppedAddresses_data()
{
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("otherMachines");
    QTest::newRow("no host") << QByteArray("file:///p/a.jpg") << QStringList{"/p/a.jpg"} << QStringList{};
    // A file URL with no host, or with localhost in any letter case, is a local path.
    QTest::newRow("localhost") << QByteArray("file://localhost/p/a.jpg") << QStringList{"/p/a.jpg"} << QStringList{};
    QTest::newRow("localhost in capitals") << QByteArray("file://LocalHost/p/a.jpg") << QStringList{"/p/a.jpg"}
                                           << QStringList{};
    // Any other host, given as a name or as an address, goes to otherMachines as the whole URL and
    // never to paths.
    QTest::newRow("another machine") << QByteArray("file://otherhost/share/x.jpg") << QStringList{}
                                     << QStringList{"file://otherhost/share/x.jpg"};
    QTest::newRow("an address") << QByteArray("file://192.168.1.5/x.jpg") << QStringList{}
                                << QStringList{"file://192.168.1.5/x.jpg"};
    // Percent escapes are decoded. Bytes that are not valid UTF-8 become U+FFFD in the path.
    QTest::newRow("escaped bytes, text or not")
        << QByteArray("file:///p/a%20b%23.jpg\r\nfile:///p/caf%C3%A9.jpg\r\nfile:///p/lat%E9.jpg")
        << QStringList{"/p/a b#.jpg", QStringLiteral("/p/caf\u00e9.jpg"), QStringLiteral("/p/lat\ufffd.jpg")}
        << QStringList{};
    // The order is kept within each list, and the web URL lands in neither list.
    QTest::newRow("mixed, in order")
        << QByteArray("file://far/a.jpg\r\nhttps://example.org/b.jpg\r\nfile://localhost/c.jpg\r\nfile:///d.jpg")
        << QStringList{"/c.jpg", "/d.jpg"} << QStringList{"file://far/a.jpg"};
}

void TestAddingFiles::droppedAddresses()
{
    QFETCH(QByteArray, uriList);
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), uriList);
    const DroppedItems items = ReadDrop(data);
    QTEST(items.paths, "paths");
    QTEST(items.otherMachines, "otherMachines");
    // Each row holds at least one file URL, local or remote, so every one of these drops is
    // accepted.
    QVERIFY(AcceptsDrop(data));
}

// A file of another machine is never taken for a local one of the same path; the box names it.
void TestAddingFiles::otherMachinesAreRefusedWithAWord()
{
    MakeFolderTree(m_root, {"share/x.jpg", "a.jpg"});
    // encodeName gives the root as bytes of the local encoding, ready to be put into the uri-list.
    const QByteArray root = QFile::encodeName(m_root);
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"),
                 "file://otherhost" + root + "share/x.jpg\r\nfile://localhost" + root + "a.jpg\r\n");
    ScanRig rig;
    ListOfPaths& files = rig.files;
    RecordingDialogs& dialogs = rig.dialogs;
    // Files alone are added at once.
    QVERIFY(AddDroppedItems(ReadDrop(data), rig.scans));
    QCOMPARE(Texts(files), PathsBelow(m_root, {"a.jpg"}));
    QCOMPARE(rig.progress.text(), QStringLiteral("1 file added."));
    // The remote file is named in a box that gives the whole URL after "\r\n", while the bar
    // counts only the local file.
    QCOMPARE(dialogs.messages, QStringList{QStringLiteral("Not added: these files are on another computer. Copy them "
                                                          "to this one first.\r\nfile://otherhost")
                                           + m_root + QStringLiteral("share/x.jpg")});
    // Only another machine's files: nothing added, and the same word.
    data.setData(QStringLiteral("text/uri-list"), "file://otherhost" + root + "share/x.jpg");
    // Cleared so that the size check below covers only the second drop.
    dialogs.messages.clear();
    QVERIFY(AddDroppedItems(ReadDrop(data), rig.scans));
    // Still the one file from the first drop.
    QCOMPARE(files.count(), 1);
    QCOMPARE(rig.progress.text(), QStringLiteral("No files added: what was dropped holds no files."));
    QCOMPARE(dialogs.messages.size(), 1);
}

// A name that is not valid text is left out, and said once with where it is, however it came:
// scanned by "Add All" or a dropped folder, dropped itself, chosen in the dialog or given on the
// command line (both of which name it with a replacement character).
void TestAddingFiles::nonTextNamesAreTold()
{
    MakeFolderTree(m_root, {"N/ok.jpg"});
    const QString folder = m_root + QStringLiteral("N");
    // Each of these names holds a byte that is not valid UTF-8. The entry ending in '/' is a
    // folder.
    MakeEntryNamedByBytes(folder, "lat\xe9.jpg");
    MakeEntryNamedByBytes(folder, "note\xe9.txt");
    MakeEntryNamedByBytes(folder, ".hidden\xe9.jpg");
    MakeEntryNamedByBytes(folder, "old\xff/");
    // The guard removes the folder when the test function returns, whether early or at its end.
    const auto cleanUp = qScopeGuard([&] { RemoveFolderTree(folder); });
    const QString oneFile = QStringLiteral("1 file was left out: its name is not valid text (UTF-8). Rename it to "
                                           "add it.\r\n\r\nIn:\r\n")
                            + folder;
    // The same name as a QString, with U+FFFD where the byte was, as the dialog and the command
    // line give it.
    const QString lossyName = folder + QStringLiteral("/lat\ufffd.jpg");
    // Each way of adding, until its scan is done.
    const auto told = [&](const std::function<void(ScanRig&)>& add) {
        ScanRig rig;
        add(rig);
        // Run inside a void lambda, because on failure QTRY_VERIFY returns with no value, which
        // the enclosing lambda returning a pair cannot do.
        [&] { QTRY_VERIFY(!rig.busy.isBusy()); }();
        return std::pair(Texts(rig.files), rig.dialogs.messages);
    };

    const auto addAll = told([&](ScanRig& rig) {
        rig.dialogs.textAnswers << QStringLiteral("jpg");
        rig.dialogs.folderAnswers << folder;
        // The settings callback keeps nothing. With "jpg", lat?.jpg and the folder old? are
        // counted, note?.txt does not match, and the hidden .hidden?.jpg is not counted.
        AddAllInFolder({rig.dialogs, rig.scans, rig.progress, QStringLiteral("Test")}, QString(), QString(),
                       [](SettingKey, const QString&) {});
    });
    QCOMPARE(addAll.first, QStringList{folder + QStringLiteral("/ok.jpg")});
    QCOMPARE(addAll.second, QStringList{QStringLiteral("1 file and 1 folder were left out: their names are not "
                                                       "valid text (UTF-8). Rename them to add them.\r\n\r\nIn:\r\n")
                                        + folder});

    // An opened folder takes every extension, so both non-text file names are counted along with
    // the folder: two files and one folder.
    const auto droppedFolder = told([&](ScanRig& rig) { QVERIFY(AddOpenedWithPaths({folder}, rig.scans)); });
    QCOMPARE(droppedFolder.first, QStringList{folder + QStringLiteral("/ok.jpg")});
    QVERIFY2(droppedFolder.second.value(0).startsWith(QStringLiteral("2 files and 1 folder were left out")),
             qPrintable(droppedFolder.second.join('|')));

    const auto droppedFile = told([&](ScanRig& rig) {
        QMimeData data;
        // %E9 decodes to a byte that is not valid UTF-8, so this dropped file is left out and told
        // in the one-file box.
        data.setData(QStringLiteral("text/uri-list"), "file://" + QFile::encodeName(folder) + "/lat%E9.jpg");
        QVERIFY(AddDroppedItems(ReadDrop(data), rig.scans));
    });
    QCOMPARE(droppedFile.first, QStringList());
    QCOMPARE(droppedFile.second, QStringList{oneFile});

    const auto chosen = told([&](ScanRig& rig) {
        // A missing file is listed all the same, for the join to name it.
        rig.dialogs.openAnswers << folder + QChar(0) + QStringLiteral("lat\ufffd.jpg") + QChar(0)
                                       + QStringLiteral("ok.jpg") + QChar(0) + QStringLiteral("gone\ufffd.jpg");
        AddChosenFiles(rig.dialogs, rig.files, rig.progress, QStringLiteral("Test"), QString(),
                       [](SettingKey, const QString&) {});
    });
    // ok.jpg is listed and gone?.jpg is kept as well. Only lat?.jpg, which stands for the non-text
    // file made above, is left out and told.
    QCOMPARE(chosen.first, (QStringList{folder + QStringLiteral("/ok.jpg"), folder + QStringLiteral("/gone\ufffd.jpg")}));
    QCOMPARE(chosen.second, QStringList{oneFile});

    // The lossy path given on the command line adds nothing and is told in the same one-file box.
    const auto commandLine = told([&](ScanRig& rig) { QVERIFY(AddOpenedWithPaths({lossyName}, rig.scans)); });
    QCOMPARE(commandLine.first, QStringList());
    QCOMPARE(commandLine.second, QStringList{oneFile});
}

// /proc and /sys dropped add nothing and end at once.
void TestAddingFiles::droppedSystemFoldersAddNothing()
{
    ScanRig rig;
    QVERIFY(AddOpenedWithPaths({QStringLiteral("/proc"), QStringLiteral("/sys")}, rig.scans));
    // The end text is set when the scan's end is applied, so the check waits for it.
    QTRY_COMPARE(rig.progress.text(), QStringLiteral("No files added: what the program was opened with holds no files."));
    QCOMPARE(rig.files.count(), 0);
    // The bar alone reports the result: no message box and no error box.
    QCOMPARE(rig.dialogs.messages, QStringList());
    QCOMPARE(rig.dialogs.errors, QStringList());
}

// Files keep their place among the dropped items, each folder brings its whole tree of every
// extension at its place, and a path that vanished before the drop was handled is named.
void TestAddingFiles::dropAddsInDropOrder()
{
    // ~skip.jpg stays out, even though a dropped folder takes every extension.
    MakeFolderTree(m_root, {"one.pdf", "two.jpg", "F/f.jpg", "F/G/g.txt", "F/~skip.jpg", "H/h.jpg"});
    // F is dropped twice, and gone.jpg is never made.
    std::unique_ptr<QMimeData> data(FileUrls(PathsBelow(m_root, {"two.jpg", "F", "gone.jpg", "one.pdf", "H", "F"})));
    ScanRig rig;
    QVERIFY(AddDroppedItems(ReadDrop(*data), rig.scans));
    QTRY_VERIFY(!rig.busy.isBusy());
    // F's tree comes in twice, each time at its own place, and one.pdf sits between F and H just
    // as it was dropped.
    QCOMPARE(Texts(rig.files), PathsBelow(m_root, {"two.jpg", "F/f.jpg", "F/G/g.txt", "one.pdf", "H/h.jpg", "F/f.jpg",
                                                   "F/G/g.txt"}));
    QCOMPARE(rig.dialogs.errors, QStringList());
    // The vanished path is named through MissingFilesText, as a message and not as an error.
    QCOMPARE(rig.dialogs.messages, QStringList{MissingFilesText(PathsBelow(m_root, {"gone.jpg"}))});
}

void TestAddingFiles::noScanInsideAnotherScan()
{
    MakeFolderTree(m_root, {"a.jpg", "F/f.jpg"});
    ScanRig rig;
    // The scan's end is applied by the event loop, so it runs until the test waits.
    QVERIFY(AddOpenedWithPaths(PathsBelow(m_root, {"F"}), rig.scans));
    // Right after the start the scan is still marked as running, since its end has not yet been
    // applied.
    QVERIFY(rig.busy.isScanning());
    // A second call that needs a scan returns false and adds nothing, not even its plain file
    // a.jpg, as the final list shows.
    QVERIFY(!AddOpenedWithPaths(PathsBelow(m_root, {"a.jpg", "F"}), rig.scans));
    // FolderScans::start refuses too, so the lambda never runs.
    QVERIFY(!rig.scans.start([](ScanOutput&, const StopToken&) { QFAIL("a second scan ran"); }));
    // Files alone start no scan, so they still go in, at once.
    QVERIFY(AddOpenedWithPaths(PathsBelow(m_root, {"a.jpg"}), rig.scans));
    // a.jpg is first because F's file arrives only once the scan's end is applied.
    QCOMPARE(Texts(rig.files).first(), m_root + QStringLiteral("a.jpg"));
    QTRY_VERIFY(!rig.busy.isBusy());
    QCOMPARE(Texts(rig.files), PathsBelow(m_root, {"a.jpg", "F/f.jpg"}));
    // A running join keeps no scan out: the join reads the list before it starts the tool.
    const BusyState::Hold join(rig.busy, BusyState::Work::Join);
    QVERIFY(AddOpenedWithPaths(PathsBelow(m_root, {"F"}), rig.scans));
    // F's file is added a second time: the list keeps duplicates.
    QTRY_COMPARE(Texts(rig.files), PathsBelow(m_root, {"a.jpg", "F/f.jpg", "F/f.jpg"}));
}

// A stop asked for part-way through a folder's files ends the whole drop: neither the rest of
// the tree nor the files dropped after the folder go in, nothing more is told, and nothing stays
// busy.
void TestAddingFiles::stoppedScanAddsNothingMore()
{
    MakeFolderTree(m_root, {"F/1.jpg", "F/2.jpg", "F/3.jpg", "F/G/4.jpg", "after.jpg"});
    BusyState busy;
    // The stop is asked for as the second file goes in.
    ListThatStopsTheScan files(busy, 2);
    RecordingDialogs dialogs;
    ProgressState progress;
    // The bar's starting text, kept to show that no end-of-scan text replaced it.
    const QString untold = progress.text();
    FolderScans scans(files, dialogs, busy, progress);
    QVERIFY(AddOpenedWithPaths(PathsBelow(m_root, {"F", "after.jpg"}), scans));
    QTRY_VERIFY(!busy.isBusy());
    QCOMPARE(Texts(files), PathsBelow(m_root, {"F/1.jpg", "F/2.jpg"}));
    // A stopped drop leaves the bar as it was.
    QCOMPARE(progress.text(), untold);
    // By the time the busy state clears, the stop request has been cleared as well.
    QVERIFY(!busy.stopRequested());
}

// The files the program was opened with that are not there are named in one box, after the bar
// said what was added.
void TestAddingFiles::missingFilesOpenedWithAreNamedOnce()
{
    MakeFolderTree(m_root, {"notes.jpg"});
    ScanRig rig;
    QVERIFY(AddOpenedWithPaths(PathsBelow(m_root, {"nothere.jpg", "notes.jpg", "gone/x.jpg"}), rig.scans));
    // Only plain paths are given, so no scan runs and the results are checked at once, without
    // QTRY.
    QCOMPARE(Texts(rig.files), PathsBelow(m_root, {"notes.jpg"}));
    QCOMPARE(rig.progress.text(), QStringLiteral("1 file added."));
    // The missing paths follow one heading line, in the order given, joined by "\r\n".
    QCOMPARE(rig.dialogs.messages, QStringList{QStringLiteral("Not added: these files are not there.\r\n") + m_root
                                               + QStringLiteral("nothere.jpg\r\n") + m_root + QStringLiteral("gone/x.jpg")});
}

QTEST_GUILESS_MAIN(TestAddingFiles)
#include "test_addingfiles.moc"

void TestAddingFiles::extensionAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QStringList>("near");
    // Each answer becomes "*.ext" patterns, and near lists the JPEG extensions not already asked
    // for.
    QTest::newRow("bare") << "jpg" << QStringList{"*.jpg"} << QStringList{"*.jpeg", "*.jpe", "*.jfif"};
    QTest::newRow("with dot") << ".jpg" << QStringList{"*.jpg"} << QStringList{"*.jpeg", "*.jpe", "*.jfif"};
    QTest::newRow("wildcard") << "*.jpg" << QStringList{"*.jpg"} << QStringList{"*.jpeg", "*.jpe", "*.jfif"};
    // Asking for jpg and jpeg leaves only .jpe and .jfif as near kinds.
    QTest::newRow("two, comma") << "jpg,jpeg" << QStringList{"*.jpg", "*.jpeg"} << QStringList{"*.jpe", "*.jfif"};
    // Semicolons separate as well as commas, spaces are trimmed, and the case as typed is kept.
    QTest::newRow("two, mixed forms and spaces")
        << " *.TIF; .tiff " << QStringList{"*.TIF", "*.tiff"} << QStringList{};
    // A repeat that differs only in case is dropped, and the first form is kept.
    QTest::newRow("the same twice") << "jpg, JPG" << QStringList{"*.jpg"} << QStringList{"*.jpeg", "*.jpe", "*.jfif"};
    // "*" and "*.*" are kept as they are and have no near kinds.
    QTest::newRow("every file") << "*" << QStringList{"*"} << QStringList{};
    QTest::newRow("every file, dotted") << "*.*" << QStringList{"*.*"} << QStringList{};
    QTest::newRow("no near kind") << "txt" << QStringList{"*.txt"} << QStringList{};
    // When the separators, dots and stars are taken out, nothing is left, so there are no
    // patterns.
    QTest::newRow("only separators and dots") << " , . *." << QStringList{} << QStringList{};
}

void TestAddingFiles::extensionAnswer()
{
    QFETCH(QString, answer);
    QTEST(ExtensionPatterns(answer), "patterns");
    QTEST(NearPatterns(ExtensionPatterns(answer)), "near");
}

// "Add All" takes each form of the extension, says on the progress bar how many files it added,
// and when none, why: with the pictures of a near extension named when the tree holds some.
void TestAddingFiles::addAllSaysWhatItAdded_data()
{
    // mixed holds jpg in two cases, plus .jpeg and .txt. camera holds only near JPEG kinds beside
    // a text file.
    const QStringList mixed{"R/a.jpg", "R/c.jpeg", "R/notes.txt", "R/S/b.JPG"};
    const QStringList camera{"R/notes.txt", "R/S/1.jpeg", "R/S/2.JPEG", "R/S/3.jfif"};
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("said"); // %1 stands for the chosen folder
    // "*.jpg" also takes b.JPG, since case is ignored.
    QTest::newRow("star dot") << mixed << "*.jpg" << QStringList{"R/a.jpg", "R/S/b.JPG"} << "2 files added.";
    QTest::newRow("two extensions") << mixed << "jpg,jpeg" << QStringList{"R/a.jpg", "R/c.jpeg", "R/S/b.JPG"}
                                    << "3 files added.";
    QTest::newRow("one") << mixed << ".txt" << QStringList{"R/notes.txt"} << "1 file added.";
    QTest::newRow("none, no near kind") << mixed << "png" << QStringList{}
                                        << "No files added: no file matched *.png in %1.";
    // .jpeg and .JPEG are named once, as .jpeg, and the hint gives the answer to type to add all
    // three files.
    QTest::newRow("none, near kinds held")
        << camera << "jpg" << QStringList{}
        << "No files added: no file matched *.jpg in %1. It holds 3 .jpeg/.jfif files: type jpg,jpeg,jfif to add "
           "them too.";
    QTest::newRow("no extension") << mixed << "*." << QStringList{} << "No files added: \"*.\" is no extension.";
}

void TestAddingFiles::addAllSaysWhatItAdded()
{
    QFETCH(QStringList, tree);
    QFETCH(QString, answer);
    MakeFolderTree(m_root, tree);
    ScanRig rig;
    rig.dialogs.textAnswers << answer;
    const QString folder = m_root + QStringLiteral("R");
    rig.dialogs.folderAnswers << folder;
    QStringList remembered;
    AddAllInFolder({rig.dialogs, rig.scans, rig.progress, QStringLiteral("Test")}, QStringLiteral("jpg"), QString(),
                   [&](SettingKey key, const QString& text) { remembered << SettingFor(key).name() + QLatin1Char('=') + text; });
    QFETCH(QString, said);
    // Rows that hold %1 get the chosen folder filled in.
    QTRY_COMPARE(rig.progress.text(), said.contains(QLatin1String("%1")) ? said.arg(folder) : said);
    // Waits for the scan's end before reading the list.
    QTRY_VERIFY(!rig.busy.isBusy());
    QFETCH(QStringList, expected);
    QCOMPARE(Texts(rig.files), PathsBelow(m_root, expected));
    // The answer is kept as it was typed, so the prompt offers it back unchanged.
    QCOMPARE(remembered.first(), QStringLiteral("Extension=") + answer);
    QVERIFY(rig.dialogs.errors.isEmpty());
}

// A drop and the open dialog say how many files they added; a drop of empty folders says so.
void TestAddingFiles::dropAndChoiceSayHowManyWereAdded()
{
    // E holds only a hidden file, so it adds nothing. a.jpg and F's two files make three.
    MakeFolderTree(m_root, {"a.jpg", "F/f.jpg", "F/G/g.txt", "E/.hidden"});
    ScanRig rig;
    QVERIFY(AddOpenedWithPaths(PathsBelow(m_root, {"a.jpg", "F"}), rig.scans));
    QTRY_COMPARE(rig.progress.text(), QStringLiteral("3 files added."));
    QTRY_VERIFY(!rig.busy.isBusy());
    QVERIFY(AddOpenedWithPaths(PathsBelow(m_root, {"E"}), rig.scans));
    QTRY_COMPARE(rig.progress.text(), QStringLiteral("No files added: what the program was opened with holds no files."));
    std::unique_ptr<QMimeData> data(FileUrls(PathsBelow(m_root, {"E"})));
    QVERIFY(AddDroppedItems(ReadDrop(*data), rig.scans));
    QTRY_COMPARE(rig.progress.text(), QStringLiteral("No files added: what was dropped holds no files."));

    rig.dialogs.openAnswers << m_root + QStringLiteral("a.jpg");
    AddChosenFiles(rig.dialogs, rig.files, rig.progress, QStringLiteral("Test"), QString(),
                   [](SettingKey, const QString&) {});
    // Choosing in the dialog starts no scan, so the bar is set at once.
    QCOMPARE(rig.progress.text(), QStringLiteral("1 file added."));
    // Four: the three from the first add, plus a.jpg chosen again.
    QCOMPARE(rig.files.count(), 4);
}
