// The file list in the window: the list control's keys, mouse drags and drops, the add buttons
// and the output-folder button, driven through real Qt events with scripted dialogs.

// C++
#include <memory>
#include <optional>

// Qt
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

// Local
#include "app/form1.h"
#include "common/busystate.h"
#include "filelist/editablelist.h"
#include "support/settingssandbox.h"
#include "support/windowrig.h"
#include "support/enginefixtures.h"
#include "support/foldertree.h"
#include "support/listdrops.h"
#include "support/programfolder.h"

using namespace tessaline;

namespace {
// List positions are 1-based, so the loop runs from 1 up to and including count.
QStringList ListTexts(EditableList& list)
{
    QStringList texts;
    for (int position = 1; position <= list.count(); ++position)
        texts << list.text(position);
    return texts;
}

// Entries are appended in order, so position n holds texts[n-1].
void Fill(EditableList& list, const QStringList& texts)
{
    for (const QString& text : texts)
        list.append(text);
}

// Converts the 1-based list position to the tree's 0-based item index. The rectangle is in
// viewport coordinates, so mouse events built from it go to the viewport.
QPoint CentreOfEntry(QTreeWidget* list, int position)
{
    return list->visualItemRect(list->topLevelItem(position - 1)).center();
}

// Moves carry no button of their own; presses, releases and double-clicks use the left button.
// buttons is the state held during the event. sendEvent delivers it at once, so the next line sees
// its effect.
void SendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A solid colour at quality 95 keeps the pixels close enough to pure for the colour thresholds the
// join test uses. qFatal ends the whole run if the file cannot be written.
QString SolidJpeg(const QString& path, QSize size, Qt::GlobalColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "JPEG", 95))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}
}

class TestListWindow : public QObject
{
    Q_OBJECT

public:
    // The sandbox is shared by reference with every slot.
    explicit TestListWindow(SettingsSandbox& sandbox) : m_sandbox(sandbox) {}

private slots:
    // Clearing before each test function keeps stored values from leaking between tests.
    void init() { m_sandbox.clear(); }

    void deleteAndDoubleClickRemoveTheSelectedEntry_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("expectedSelected");
        const QStringList all{"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"};
        const QStringList withoutB{"/p/a.jpg", "/p/c.jpg"};
        const Qt::KeyboardModifiers none;
        // Selected positions are 1-based. The Delete rows show that Shift or Ctrl+Alt still
        // removes the entry, and that deleting the last of three leaves the selection on the new
        // last, position 2.
        QTest::newRow("Delete") << int(Qt::Key_Delete) << none << 2 << false << withoutB << 2;
        QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 2 << false
                                      << withoutB << 2;
        QTest::newRow("Ctrl+Alt+Delete") << int(Qt::Key_Delete)
                                         << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << 2 << false
                                         << withoutB << 2;
        QTest::newRow("Delete the last selects the new last") << int(Qt::Key_Delete) << none << 3 << false
                                                              << QStringList{"/p/a.jpg", "/p/b.jpg"} << 2;
        QTest::newRow("Backspace does nothing") << int(Qt::Key_Backspace) << none << 2 << false << all << 2;
        QTest::newRow("a letter does nothing") << int(Qt::Key_X) << none << 2 << false << all << 2;
        QTest::newRow("Delete while busy") << int(Qt::Key_Delete) << none << 2 << true << all << 2;
        // Key 0 marks the rows that double-click instead of pressing a key.
        QTest::newRow("double-click") << 0 << none << 2 << false << withoutB << 2;
        QTest::newRow("double-click while busy") << 0 << none << 2 << true << all << 2;
    }
    void deleteAndDoubleClickRemoveTheSelectedEntry()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, selected);
        QFETCH(bool, busy);
        QFETCH(QStringList, expected);
        // The list is filled by the test itself. The samples test further down calls Form_Load on
        // its own after this same kind of start.
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        Fill(form.fileList(), {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"});
        form.fileList().select(selected);
        // The hold is made only for the busy rows. It lives until the end of the test, so the key
        // or click arrives while a join is in progress.
        std::optional<BusyState::Hold> join;
        if (busy)
            join.emplace(form.busyState(), BusyState::Work::Join);

        if (key != 0) {
            QTest::keyClick(form.ListView1, Qt::Key(key), modifiers);
        } else {
            // A double-click removes the selected entry wherever it lands in the list.
            const QPoint onFirst = CentreOfEntry(form.ListView1, 1);
            QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(onFirst),
                                    QPointF(form.ListView1->viewport()->mapToGlobal(onFirst)), Qt::LeftButton,
                                    Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(form.ListView1->viewport(), &doubleClick);
        }

        QCOMPARE(ListTexts(form.fileList()), expected);
        // QTEST compares against the data column directly, so expectedSelected needs no QFETCH.
        QTEST(form.fileList().selected(), "expectedSelected");
        QVERIFY(window.dialogs.messages.isEmpty() && window.dialogs.errors.isEmpty());
    }

    // The core's list operations report failures where the window's handler says they happened.
    void errorBoxNamesTheHandler_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("location");
        // Both buttons must produce an error box with this location text when no entry is
        // selected.
        QTest::newRow("Move Up") << "PushButton3" << "in Plivane2021/08/31.Form1.PushButton3_Click at line 104";
        QTest::newRow("Move Down") << "PushButton5" << "in Plivane2021/08/31.Form1.PushButton5_Click at line 104";
    }
    void errorBoxNamesTheHandler()
    {
        QFETCH(QString, button);
        QFETCH(QString, location);
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        Fill(form.fileList(), {"/p/a.jpg", "/p/b.jpg"});
        // Ctrl+click can leave the list without a selected entry.
        form.ListView1->clearSelection();
        form.findChild<QPushButton*>(button)->click();
        QVERIFY(!window.dialogs.errors.isEmpty());
        QVERIFY2(window.dialogs.errors.first().contains(location), qPrintable(window.dialogs.errors.first()));
    }

    void dragReordersBySwaps_data()
    {
        QTest::addColumn<QList<int>>("hoveredPositions");
        QTest::addColumn<QStringList>("expected");
        // The dragged entry swaps with each entry it passes over. A jump from 2 to 5 swaps only
        // those two, giving 1,5,3,4,2. Hovering over 3, 4 and 5 in turn gives 1,3,2,4,5, then
        // 1,3,4,2,5, then 1,3,4,5,2.
        QTest::newRow("one jump from 2 to 5") << QList<int>{5} << QStringList{"1", "5", "3", "4", "2"};
        QTest::newRow("slowly over 3, 4 and 5") << QList<int>{3, 4, 5} << QStringList{"1", "3", "4", "5", "2"};
        // Going over 3 and then back to 2 swaps twice, which restores the original order.
        QTest::newRow("back again") << QList<int>{3, 2} << QStringList{"1", "2", "3", "4", "5"};
    }
    void dragReordersBySwaps()
    {
        QFETCH(QList<int>, hoveredPositions);
        QFETCH(QStringList, expected);
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        Fill(form.fileList(), {"1", "2", "3", "4", "5"});
        // The list must be shown and exposed so that visualItemRect returns the rows' real places.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QWidget* viewport = form.ListView1->viewport();

        SendMouse(viewport, QEvent::MouseButtonPress, CentreOfEntry(form.ListView1, 2), Qt::LeftButton);
        // The press alone selects the entry it lands on.
        QCOMPARE(form.fileList().selected(), 2);
        // Starting a drag sets a cursor on the viewport.
        QVERIFY(viewport->testAttribute(Qt::WA_SetCursor));
        for (int position : hoveredPositions)
            SendMouse(viewport, QEvent::MouseMove, CentreOfEntry(form.ListView1, position), Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseButtonRelease, CentreOfEntry(form.ListView1, hoveredPositions.last()),
                  Qt::NoButton);

        QCOMPARE(ListTexts(form.fileList()), expected);
        // The selection follows the dragged entry to the last row hovered.
        QCOMPARE(form.fileList().selected(), hoveredPositions.last());
        // After the drag the list shows the window's own pointer again.
        QVERIFY(!viewport->testAttribute(Qt::WA_SetCursor));
        // Moving without a button held reorders nothing.
        SendMouse(viewport, QEvent::MouseMove, CentreOfEntry(form.ListView1, 1), Qt::NoButton);
        QCOMPARE(ListTexts(form.fileList()), expected);
    }

    // The list scrolls when a drag nears its own top or bottom edge, wherever the window sits on the
    // screen.
    void dragScrollsAtTheListsEdges_data()
    {
        QTest::addColumn<bool>("windowAtTop");
        QTest::newRow("window at the top of the screen") << true;
        QTest::newRow("window at the bottom of the screen") << false;
    }
    void dragScrollsAtTheListsEdges()
    {
        QFETCH(bool, windowAtTop);
        // Forty entries are more than the list shows at once, so it has room to scroll both ways.
        constexpr int kEntries = 40;
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        for (int i = 1; i <= kEntries; ++i)
            form.fileList().append(QString::number(i));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect screen = form.screen()->geometry();
        // The bottom placement subtracts the frame height, so the whole window stays on screen.
        // Edge scrolling must therefore depend on the list's edges, not the screen's.
        form.move(screen.left(), windowAtTop ? screen.top() : screen.bottom() - form.frameGeometry().height());
        QTreeWidget* list = form.ListView1;
        QWidget* viewport = list->viewport();
        QScrollBar* bar = list->verticalScrollBar();
        const auto rectOf = [&](int position) { return list->visualItemRect(list->topLevelItem(position - 1)); };
        const auto drag = [&](int from, int to) {
            SendMouse(viewport, QEvent::MouseButtonPress, rectOf(from).center(), Qt::LeftButton);
            SendMouse(viewport, QEvent::MouseMove, rectOf(to).center(), Qt::LeftButton);
            SendMouse(viewport, QEvent::MouseButtonRelease, rectOf(to).center(), Qt::NoButton);
        };

        // Onto the last whole row at the bottom: the row below it comes into view.
        bar->setValue(0);
        int last = 1;
        // The loop stops at the last row whose bottom lies inside the viewport. With 20-pixel rows
        // in a 130-pixel viewport, rows 1 to 6 end at 119, row 7 ends at 139, and last becomes 6.
        while (last < kEntries && rectOf(last + 1).bottom() < viewport->height())
            ++last;
        drag(last - 1, last);
        // at() is 0-based, so index last-1 is position last. It now holds the text of last-1,
        // which shows that the drag swapped the two rows.
        QCOMPARE(ListTexts(form.fileList()).at(last - 1), QString::number(last - 1));
        QVERIFY(bar->value() > 0);

        // Onto the first whole row at the top: the row above it comes into view.
        bar->setValue(bar->maximum());
        int first = kEntries;
        // This is the mirror of the loop above: it stops at the first row whose top lies inside
        // the viewport once the list is scrolled to its end.
        while (first > 1 && rectOf(first - 1).top() >= 0)
            --first;
        drag(first + 1, first);
        QVERIFY(bar->value() < bar->maximum());
    }

    void dropsAddFilesAndFolderTreesInDropOrder()
    {
        QTemporaryDir tree;
        // Besides the plain files, the tree holds a name starting with ~, a name starting with a
        // dot and a non-JPEG file in a subfolder.
        MakeFolderTree(tree.path() + "/", {"pics/a.jpg", "pics/sub/b.txt", "pics/~c.jpg", "pics/.d.jpg", "single.jpg",
                                           "more/e.jpg"});
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        const QString missing = tree.filePath("gone.jpg");

        // The drop order is a file, then a folder, then a path that does not exist, then another
        // folder.
        QVERIFY(DropPathsOnList(form.ListView1,
                                {tree.filePath("single.jpg"), tree.filePath("pics"), missing, tree.filePath("more")}));

        // A dropped path that is gone by the time the drop is handled is skipped.
        QTRY_COMPARE(ListTexts(form.fileList()), (QStringList{tree.filePath("single.jpg"), tree.filePath("pics/a.jpg"),
                                                          tree.filePath("pics/sub/b.txt"), tree.filePath("more/e.jpg")}));
        QVERIFY(window.dialogs.errors.isEmpty());
    }

    void dropRefusesWhatIsNotALocalFile()
    {
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        QMimeData text;
        text.setText(QStringLiteral("/etc/passwd"));
        // A plain-text path is refused even though it names a file.
        QVERIFY(!DropOnList(form.ListView1, text));
        QMimeData remote;
        remote.setUrls({QUrl(QStringLiteral("https://example.org/a.jpg"))});
        // A URL that is not a file URL is refused too.
        QVERIFY(!DropOnList(form.ListView1, remote));
        QCOMPARE(form.fileList().count(), 0);
    }

    // Another machine's file is never taken for the local file of the same path: the drop is taken
    // and refused with a box, the files of this machine go in.
    void dropOfAnotherMachinesFilesSaysSo()
    {
        QTemporaryDir tree;
        MakeFolderTree(tree.path() + "/", {"share/x.jpg", "a.jpg"});
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        // Paths go into the raw address list in their local file name encoding.
        const QByteArray root = QFile::encodeName(tree.path());
        // A drop holding only the other host's file is still accepted; nothing is added and a
        // message is shown.
        QVERIFY(DropAddressesOnList(form.ListView1, "file://otherhost" + root + "/share/x.jpg"));
        QCOMPARE(form.fileList().count(), 0);
        // The addresses are a CRLF-separated list. The localhost address counts as this machine,
        // so a.jpg is added while the other host's file is refused again.
        QVERIFY(DropAddressesOnList(form.ListView1, "file://otherhost" + root + "/share/x.jpg\r\nfile://localhost" + root
                                                        + "/a.jpg\r\n"));
        QCOMPARE(ListTexts(form.fileList()), QStringList{tree.filePath("a.jpg")});
        const QString refused = QStringLiteral("Not added: these files are on another computer. Copy them to this one "
                                               "first.\r\nfile://otherhost")
                                + tree.path() + QStringLiteral("/share/x.jpg");
        // Each of the two drops shows the same message once.
        QCOMPARE(window.dialogs.messages, (QStringList{refused, refused}));
        QVERIFY(window.dialogs.errors.isEmpty());
    }

    void addJpgFilesTakesTheDialogsAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("messages");
        // A multi-file answer is the folder, then each file name, separated by NUL characters.
        const QChar nul(0);
        // An empty answer means cancelled: nothing is added and nothing is shown.
        QTest::newRow("cancel") << QString() << QStringList() << QStringList();
        // A single path is taken exactly as returned, double slash included.
        QTest::newRow("one file, as returned") << "/p//a.jpg" << QStringList{"/p//a.jpg"} << QStringList();
        QTest::newRow("three in the root folder")
            << QString("/") + nul + "a.jpg" + nul + "b.jpg" + nul + "c.jpg"
            << QStringList{"/a.jpg", "/b.jpg", "/c.jpg"} << QStringList();
        QTest::newRow("two in a folder, dialog order")
            << QString("/p q") + nul + "z.jpg" + nul + "a.jpg" << QStringList{"/p q/z.jpg", "/p q/a.jpg"}
            << QStringList();
        // Ctrl+A on a camera's folder: the dialog hands back every name, however long the answer.
        QStringList names, paths;
        for (int i = 1; i <= 1200; ++i) {
            // The names are zero-padded to four digits, from "holiday picture 0001.jpg" to
            // "holiday picture 1200.jpg".
            names << QStringLiteral("holiday picture %1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            paths << QStringLiteral("/p/") + names.last();
        }
        QTest::newRow("1 200 files") << QString("/p") + nul + names.join(nul) << paths << QStringList();
    }
    void addJpgFilesTakesTheDialogsAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, messages);
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        // The answer is queued before the click so that the open dialog can return it.
        window.dialogs.openAnswers << answer;

        form.PushButton1->click();

        // The dialog is opened exactly once per click, with this title and filter.
        QCOMPARE(window.dialogs.openTitles, QStringList{"Add File(s) - Hold Ctrl to select multiple files"});
        QCOMPARE(window.dialogs.openFilters, QStringList{"JPG/JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|"});
        QCOMPARE(ListTexts(form.fileList()), expected);
        QCOMPARE(window.dialogs.messages, messages);
        QVERIFY(window.dialogs.errors.isEmpty());
    }

    void addAllAsksRemembersAndScans_data()
    {
        QTest::addColumn<QStringList>("textAnswers");
        QTest::addColumn<QStringList>("folderAnswers");
        QTest::addColumn<QStringList>("expectedNames");
        QTest::addColumn<QString>("storedExtension");
        QTest::addColumn<bool>("folderStored");
        // The extension is matched case-insensitively and the scan goes into subfolders, so jpg
        // finds a.jpg, B.JPG and sub/d.jpg. "*" takes every file, and ".jpg" finds the same files
        // as jpg but is stored as typed.
        QTest::newRow("jpg") << QStringList{"jpg"} << QStringList{"tree"}
                             << QStringList{"tree/a.jpg", "tree/B.JPG", "tree/sub/d.jpg"} << "jpg" << true;
        QTest::newRow("every file") << QStringList{"*"} << QStringList{"tree"}
                                    << QStringList{"tree/a.jpg", "tree/B.JPG", "tree/c.png", "tree/sub/d.jpg"} << "*"
                                    << true;
        QTest::newRow("with a leading dot, stored as typed")
            << QStringList{".jpg"} << QStringList{"tree"} << QStringList{"tree/a.jpg", "tree/B.JPG", "tree/sub/d.jpg"}
            << ".jpg" << true;
        // An emptied box stores nothing and adds nothing. A cancelled folder stores the extension
        // but no folder and adds nothing.
        QTest::newRow("emptied box") << QStringList{""} << QStringList{"tree"} << QStringList() << QString() << false;
        QTest::newRow("cancelled folder") << QStringList{"png"} << QStringList{""} << QStringList() << "png" << false;
    }
    void addAllAsksRemembersAndScans()
    {
        QFETCH(QStringList, textAnswers);
        QFETCH(QStringList, folderAnswers);
        QFETCH(QStringList, expectedNames);
        QFETCH(QString, storedExtension);
        QFETCH(bool, folderStored);
        QTemporaryDir tree;
        MakeFolderTree(tree.path() + "/", {"tree/a.jpg", "tree/B.JPG", "tree/c.png", "tree/sub/d.jpg"});
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        window.dialogs.textAnswers = textAnswers;
        for (const QString& folder : folderAnswers)
            window.dialogs.folderAnswers << (folder.isEmpty() ? QString() : tree.filePath(folder));

        form.PushButton4->click();

        QCOMPARE(window.dialogs.textPrompts, QStringList{"Enter file extension to load:\r\r(* for all files, txt for all txt "
                                                  "files, doc for all doc files, etc.)"});
        QCOMPARE(window.dialogs.textDefaults, QStringList{"jpg"});
        QStringList expected;
        for (const QString& name : expectedNames)
            expected << tree.filePath(name);
        // The pointer returns to its default shape only once the scan has finished, so this waits
        // for the scan.
        QTRY_COMPARE(form.shape(), PointerShape::Default);
        QCOMPARE(ListTexts(form.fileList()), expected);
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("Extension")), storedExtension);
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("LastFolder")), folderStored ? tree.filePath("tree") : QString());
        QVERIFY(window.dialogs.errors.isEmpty());
    }

    // The scan runs on a thread of its own: the window's timers fire and the list grows in steps
    // while it runs, and the files end up in the scan's order.
    void windowAnswersDuringABigScan()
    {
        QTemporaryDir tree;
        // The tree holds 40 folders of 500 files each, 20 000 in all.
        MakeLargeTree(tree.path(), 40, 500);
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        window.dialogs.textAnswers << QStringLiteral("*");
        window.dialogs.folderAnswers << tree.path();
        int ticksWhileScanning = 0;
        int growthsWhileScanning = 0;
        QTimer tick;
        // Both counters add one only while a scan is running. More than one tick shows that the
        // event loop kept running during the scan, and more than one insert shows that the list
        // grew in steps.
        connect(&tick, &QTimer::timeout, &form, [&] { ticksWhileScanning += form.busyState().isScanning(); });
        connect(form.ListView1->model(), &QAbstractItemModel::rowsInserted, &form,
                [&] { growthsWhileScanning += form.busyState().isScanning(); });
        // A 1 ms timer fires as often as the event loop allows.
        tick.start(1);

        form.PushButton4->click();
        // The click returns while the scan is still running, so the scan does not block the click
        // handler.
        QVERIFY(form.busyState().isScanning());
        QTRY_VERIFY_WITH_TIMEOUT(!form.busyState().isScanning(), 60000);

        QVERIFY2(ticksWhileScanning > 1, qPrintable(QString::number(ticksWhileScanning)));
        QVERIFY2(growthsWhileScanning > 1, qPrintable(QString::number(growthsWhileScanning)));
        QCOMPARE(form.fileList().count(), 40 * 500);
        // Sorted as text, "f9" comes after "f39" and "p99" comes after "p499", which makes these
        // the first and last paths in scan order.
        QCOMPARE(form.fileList().text(1), tree.filePath(QStringLiteral("f0/p0.jpg")));
        QCOMPARE(form.fileList().text(40 * 500), tree.filePath(QStringLiteral("f9/p99.jpg")));
        QCOMPARE(form.ProgressBar1->format(), QStringLiteral("20000 files added."));
        QVERIFY(window.dialogs.errors.isEmpty());
    }

    // A stop in the middle of a scan (the window closing, the program told to end) ends it: nothing
    // more goes in and nothing more is told. Closing the window stops it as well, and the window
    // goes at once without waiting for the scan to end by itself.
    void stopOrCloseDuringAScanEndsIt_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("stop") << false;
        QTest::newRow("close") << true;
    }
    void stopOrCloseDuringAScanEndsIt()
    {
        QFETCH(bool, close);
        QTemporaryDir tree;
        MakeLargeTree(tree.path(), 40, 1000);
        // The window is held in a unique_ptr so that it can be destroyed in the middle of the
        // second scan at the end.
        auto window = std::make_unique<WindowRig>(JoinEnvironment{}, QString{}, WindowRig::Start::NotLoaded);
        Form1& form = window->form;
        form.show();
        // The progress text from before the scan is kept, so the test can check that a stopped
        // scan adds no closing message.
        const QString before = form.ProgressBar1->format();
        // At the first files listed, while the scan still runs.
        int listed = -1;
        // The handler acts once, at the first insert made while a scan runs; the listed guard
        // skips every later call.
        const auto stopOnce = connect(form.ListView1->model(), &QAbstractItemModel::rowsInserted, &form, [&] {
            if (listed >= 0 || !form.busyState().isScanning())
                return;
            listed = form.fileList().count();
            if (close)
                form.close();
            else
                form.busyState().requestStop();
        });
        QVERIFY(form.addOpenedWith({tree.path()}));
        // Both stop paths must end in a not-busy state.
        QTRY_VERIFY(!form.busyState().isBusy());
        // Disconnecting stops the handler from ending the second scan started below.
        disconnect(stopOnce);
        QVERIFY(listed > 0);
        // The count is unchanged since the stop, so no rows went in after it.
        QCOMPARE(form.fileList().count(), listed);
        QVERIFY(listed < 40 * 1000);
        QCOMPARE(form.ProgressBar1->format(), before);
        QVERIFY(window->dialogs.messages.isEmpty());
        // A window that goes in the middle of a scan ends it and waits for its thread alone.
        QVERIFY(form.addOpenedWith({tree.path()}));
        // This waits until the second scan is underway, then destroys the window while it still
        // runs; the test has to get past this reset.
        QTRY_VERIFY(form.fileList().count() > listed);
        window.reset();
    }

    void addAllOffersTheRememberedExtensionAndFolder()
    {
        // Both planted values are offered by the dialogs. No folder answer is queued, so the
        // folder dialog returns as cancelled.
        m_sandbox.plant(QStringLiteral("Extension"), QStringLiteral("png"));
        m_sandbox.plant(QStringLiteral("LastFolder"), QStringLiteral("/p/last"));
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        window.dialogs.textAnswers << QStringLiteral("png");
        form.PushButton4->click();
        QCOMPARE(window.dialogs.textDefaults, QStringList{"png"});
        QCOMPARE(window.dialogs.folderPrompts, QStringList{"Please select folder:"});
        QCOMPARE(window.dialogs.folderInitials, QStringList{"/p/last"});
    }

    // "..." opens at the output folder the box names; "Add JPG File(s)" and "Add All" where files
    // were last added from, whichever of them added them.
    void dialogsOpenWhereTheUserWorks()
    {
        QTemporaryDir output, photos;
        m_sandbox.plant(QStringLiteral("LastFolderDot"), QStringLiteral("/p/old"));
        m_sandbox.plant(QStringLiteral("LastFolder"), QStringLiteral("/p/last"));
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        form.Text1->setText(output.path());
        form.PushButton9->click();
        // "~" opens the folder dialog at the sandbox's home folder.
        form.Text1->setText(QStringLiteral("~"));
        form.PushButton9->click();
        QCOMPARE(window.dialogs.folderInitials, QStringList({output.path(), m_sandbox.homeFolder()}));

        // The file a.jpg need not exist; only the folder it came from is remembered.
        window.dialogs.openAnswers << photos.filePath(QStringLiteral("a.jpg"));
        form.PushButton1->click();
        window.dialogs.textAnswers << QStringLiteral("jpg");
        form.PushButton4->click();
        form.PushButton1->click();
        // The first open dialog starts at the stored folder. The second starts where the file was
        // added from, and Add All also opens its folder dialog there.
        QCOMPARE(window.dialogs.openInitials, QStringList({"/p/last", photos.path()}));
        QCOMPARE(window.dialogs.folderInitials.last(), photos.path());
    }

    void outputFolderButton_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expectedText1");
        QTest::addColumn<QString>("expectedStored");
        // A chosen folder goes into the box with a trailing slash and is stored without one. Root
        // stays "/". Cancelling keeps both the box text and the stored folder.
        QTest::newRow("first use") << QString() << "/p/Pictures" << "/p/Pictures/" << "/p/Pictures";
        QTest::newRow("root folder") << "/p/old" << "/" << "/" << "/";
        QTest::newRow("cancel") << "/p/old" << QString() << "/before/" << "/p/old";
    }
    void outputFolderButton()
    {
        QFETCH(QString, stored);
        QFETCH(QString, answer);
        QFETCH(QString, expectedText1);
        QFETCH(QString, expectedStored);
        if (!stored.isEmpty())
            m_sandbox.plant(QStringLiteral("LastFolderDot"), stored);
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        window.dialogs.folderAnswers << answer;
        form.Text1->setText(QStringLiteral("/before/"));

        form.PushButton9->click();

        QCOMPARE(window.dialogs.folderPrompts, QStringList{"Please select folder:"});
        // The folder dialog opens at the stored folder, or at an empty string on first use.
        QCOMPARE(window.dialogs.folderInitials, QStringList{stored});
        QCOMPARE(form.Text1->text(), expectedText1);
        // The box's text is stored as shown, including on a cancelled answer.
        QTRY_COMPARE(m_sandbox.onDisk(QStringLiteral("Text1")), expectedText1);
        QCOMPARE(m_sandbox.onDisk(QStringLiteral("LastFolderDot")), expectedStored);
    }

    void moveButtonsKeepTheEntrySelectedAndFocusTheList()
    {
        WindowRig window({}, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        form.show();
        // The window must be active before the focus check below can pass.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        Fill(form.fileList(), {"1", "2", "3"});
        form.fileList().select(2);

        // Move Up on entry 2 gives 2,1,3, and the selection follows to position 1. The next two
        // Move Downs give 1,2,3 and then 1,3,2, with the entry now at 3.
        form.PushButton3->click();
        QCOMPARE(ListTexts(form.fileList()), (QStringList{"2", "1", "3"}));
        QCOMPARE(form.fileList().selected(), 1);
        QCOMPARE(QApplication::focusWidget(), form.ListView1);

        form.PushButton5->click();
        form.PushButton5->click();
        QCOMPARE(ListTexts(form.fileList()), (QStringList{"1", "3", "2"}));
        QCOMPARE(form.fileList().selected(), 3);

        {
            // While a scan holds the busy state, Move Up and PushButton6 leave the list unchanged.
            // Once the hold ends, PushButton6 empties it.
            const BusyState::Hold scan(form.busyState(), BusyState::Work::Scan);
            form.PushButton3->click();
            form.PushButton6->click();
            QCOMPARE(ListTexts(form.fileList()), (QStringList{"1", "3", "2"}));
        }
        form.PushButton6->click();
        QCOMPARE(form.fileList().count(), 0);
        QVERIFY(window.dialogs.errors.isEmpty());
    }

    // Loading fills the empty list and selects its first entry, so "Move Down" has one to move.
    void moveDownRightAfterLoadingTheSamples()
    {
        ProgramFolder program;
        const QString first = program.addSample(QStringLiteral("1.jpg"));
        const QString second = program.addSample(QStringLiteral("2.jpg"));
        WindowRig window({}, program.path(), WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        // One yes/no question is answered "no".
        window.dialogs.yesNoAnswers = {false};
        form.Form_Load();

        // Loading the samples selects the first entry, so Move Down swaps 1.jpg and 2.jpg and
        // leaves the selection at position 2.
        form.PushButton7->click();
        form.PushButton5->click();

        QCOMPARE(ListTexts(form.fileList()), (QStringList{second, first}));
        QCOMPARE(form.fileList().selected(), 2);
        QCOMPARE(window.dialogs.errors, QStringList());
    }

    void filesAddedThroughTheWindowJoinInListOrder()
    {
        QTemporaryDir temp, inputs, output;
        // The wide picture is 60×20 blue and the tall one is 30×50 red.
        const QString wide = SolidJpeg(inputs.filePath(QStringLiteral("wide.jpg")), QSize(60, 20), Qt::blue);
        const QString tall = SolidJpeg(inputs.filePath(QStringLiteral("tall.jpg")), QSize(30, 50), Qt::red);
        WindowRig window(JoinEnvironmentIn(temp.path()), {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        // The answer is one folder and two names separated by NUL, added in that order: wide, then
        // tall.
        window.dialogs.openAnswers << inputs.path() + QChar(0) + QStringLiteral("wide.jpg") + QChar(0)
                                          + QStringLiteral("tall.jpg");
        form.Text1->setText(output.path());
        // With Option2, the pictures are stacked: the width is the wider one, 60, and the height
        // is the sum, 20 + 50 = 70.
        form.Option2->click();

        form.PushButton1->click();
        // Move Down swaps the two entries, so tall comes first.
        form.PushButton5->click();
        QVERIFY(window.join());

        QCOMPARE(ListTexts(form.fileList()), (QStringList{tall, wide}));
        QCOMPARE(window.dialogs.messages, QStringList{"Done."});
        const QImage picture(output.filePath(QStringLiteral("joined.jpg")));
        QCOMPARE(picture.size(), QSize(60, 70));
        // The tall picture, now first, sits on top of the wide one.
        const QColor top = picture.pixelColor(15, 10);
        const QColor bottom = picture.pixelColor(45, 60);
        QVERIFY(top.red() > 200 && top.blue() < 60);
        QVERIFY(bottom.blue() > 200 && bottom.red() < 60);
    }

private:
    SettingsSandbox& m_sandbox;
};

int main(int argc, char* argv[])
{
    // The test object runs under a QApplication, because it creates widgets.
    return RunSandboxedTest<TestListWindow, QApplication>(argc, argv);
}

#include "test_listwindow.moc"
