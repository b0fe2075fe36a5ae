// C++
#include <optional>

// Qt
#include <QRegularExpression>
#include <QTest>

// Local
#include "common/guardedsteps.h"
#include "common/busystate.h"
#include "filelist/dragreorder.h"
#include "filelist/listediting.h"
#include "support/joinfakes.h"
#include "support/plaineditablelist.h"
#include "support/recordingdialogs.h"

using namespace tessaline;

namespace {
// The same location is passed to every operation that can report an error.
const QString kLocation = OperationLocation(QStringLiteral("Form1"), QStringLiteral("PushButton3_Click"));
// The step numbers the error boxes report, and the location named in the first of them.
QList<int> ErrorLines(const QStringList& errors)
{
    // For each error text, takes the number between "at line " and "\r\r". A text without it gives
    // 0, because an empty capture converts to 0.
    QList<int> lines;
    for (const QString& error : errors)
        lines << QRegularExpression(QStringLiteral("at line (\\d+)\r\r")).match(error).captured(1).toInt();
    return lines;
}

// A drag as the list's mouse events would feed it, one word per event: "p" press, "cN" entry N
// selected and clicked, "mN@Y" pointer over entry N (0 for none) at row Y of a list 200 rows
// high, "r" release, "xN" entry N removed by other means.
void Play(DragReorder& drag, PlainEditableList& list, const QString& script)
{
    const QStringList events = script.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& event : events) {
        // Everything after the letter is split at '@'. For example, "m5@100" gives "5" and "100",
        // while "p" gives one empty string that no case reads.
        const QStringList numbers = event.mid(1).split(QLatin1Char('@'));
        switch (event.at(0).toLatin1()) {
        case 'p': drag.press(); break;
        case 'c': list.select(numbers[0].toInt()); drag.itemClicked(); break;
        case 'm': drag.move(numbers[0].toInt(), numbers[1].toInt(), 200); break;
        case 'r': drag.release(); break;
        case 'x': list.remove(numbers[0].toInt()); break;
        // QFAIL returns from Play only. The test then carries on to its comparisons with the
        // failure already recorded.
        default: QFAIL(qPrintable(QStringLiteral("unknown drag event ") + event));
        }
    }
}
}

class TestListEditing : public QObject
{
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
    void drag_data();
    void drag();
};

// Selections are counted from 1, with 0 meaning none. Scrolls lists the entries scrolled to, and
// focus counts how often the list took the focus.
void TestListEditing::operations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<int>("selected"); // 0: taken away by Ctrl+click
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("expectedSelected");
    QTest::addColumn<QList<int>>("scrolls");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QList<int>>("errorLines");

    const QStringList abc{"a", "b", "c"};
    // b at 2 swaps with a at 1. The selection and a single scroll follow b to entry 1, and the
    // list takes the focus once.
    QTest::newRow("up from the middle") << "up" << abc << 2 << false << QStringList{"b", "a", "c"} << 1
                                        << QList<int>{1} << 1 << QList<int>{};
    QTest::newRow("up from the end") << "up" << abc << 3 << false << QStringList{"a", "c", "b"} << 2
                                     << QList<int>{2} << 1 << QList<int>{};
    // A move that cannot happen still focuses the list, but it neither scrolls nor changes the
    // selection.
    QTest::newRow("up on the first only focuses") << "up" << abc << 1 << false << abc << 1 << QList<int>{} << 1
                                                  << QList<int>{};
    QTest::newRow("up on a single entry only focuses") << "up" << QStringList{"a"} << 1 << false << QStringList{"a"}
                                                       << 1 << QList<int>{} << 1 << QList<int>{};
    // The selected b at 3 swaps with the a at 2, so only that copy of a moves, to entry 3.
    QTest::newRow("up moves one of two equal paths") << "up" << QStringList{"a", "a", "b"} << 3 << false
                                                     << QStringList{"a", "b", "a"} << 2 << QList<int>{2} << 1
                                                     << QList<int>{};
    QTest::newRow("down from the start") << "down" << abc << 1 << false << QStringList{"b", "a", "c"} << 2
                                         << QList<int>{2} << 1 << QList<int>{};
    QTest::newRow("down to the new last place") << "down" << abc << 2 << false << QStringList{"a", "c", "b"} << 3
                                                << QList<int>{3} << 1 << QList<int>{};
    QTest::newRow("down on the last only focuses") << "down" << abc << 3 << false << abc << 3 << QList<int>{} << 1
                                                   << QList<int>{};
    // Removing gives no focus and no scroll. The selection stays at the same number, now on c.
    QTest::newRow("remove selects the entry now in its place") << "remove" << abc << 2 << false
                                                               << QStringList{"a", "c"} << 2 << QList<int>{} << 0
                                                               << QList<int>{};
    QTest::newRow("remove the last selects the new last") << "remove" << abc << 3 << false << QStringList{"a", "b"}
                                                          << 2 << QList<int>{} << 0 << QList<int>{};
    QTest::newRow("remove the only entry leaves nothing") << "remove" << QStringList{"a"} << 1 << false
                                                          << QStringList{} << 0 << QList<int>{} << 0 << QList<int>{};
    QTest::newRow("remove without selection does nothing") << "remove" << abc << 0 << false << abc << 0
                                                           << QList<int>{} << 0 << QList<int>{};
    // Appending to an empty list selects the first entry. A list that already has a selection
    // keeps it.
    QTest::newRow("append to an empty list selects the first") << "append" << QStringList{} << 0 << false
                                                               << QStringList{"x", "y"} << 1 << QList<int>{} << 0
                                                               << QList<int>{};
    QTest::newRow("append keeps the selected entry") << "append" << abc << 3 << false
                                                     << QStringList{"a", "b", "c", "x", "y"} << 3 << QList<int>{}
                                                     << 0 << QList<int>{};
    QTest::newRow("clear") << "clear" << abc << 2 << false << QStringList{} << 0 << QList<int>{} << 0
                           << QList<int>{};
    // While busy, nothing changes, the selection stays at 2, and no box is shown. Clear also
    // reports no progress text.
    for (const char* operation : {"up", "down", "remove", "clear"}) {
        QTest::addRow("%s on an empty list", operation) << operation << QStringList{} << 0 << false << QStringList{}
                                                        << 0 << QList<int>{} << 0 << QList<int>{};
        QTest::addRow("%s while busy", operation) << operation << abc << 2 << true << abc << 2 << QList<int>{} << 0
                                                  << QList<int>{};
    }
    // Without a selection (Ctrl+click takes it away) the moves fail from their step 104 on, as
    // the error rule says, and each failure is reported once; nothing is lost.
    QTest::newRow("up without selection") << "up" << abc << 0 << false << abc << 0 << QList<int>{} << 1
                                          << QList<int>{104};
    // Down ends with entry 1 selected and one scroll to it, although the texts stay as they were.
    QTest::newRow("down without selection") << "down" << abc << 0 << false << abc << 1 << QList<int>{1} << 1
                                            << QList<int>{104, 108, 110};
}

void TestListEditing::operations()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, start);
    QFETCH(int, selected);
    QFETCH(bool, busy);
    PlainEditableList list(start);
    // The selection is set or removed explicitly, so every row starts from a known selection.
    if (selected > 0)
        list.select(selected);
    else
        list.deselect();
    BusyState state;
    std::optional<BusyState::Hold> scan;
    // The hold lasts until the function ends, so every operation below finds the list busy.
    if (busy)
        scan.emplace(state, BusyState::Work::Scan);
    RecordingDialogs dialogs;

    if (operation == QLatin1String("up")) {
        MoveUp(list, state, dialogs, kLocation);
    } else if (operation == QLatin1String("down")) {
        MoveDown(list, state, dialogs, kLocation);
    } else if (operation == QLatin1String("remove")) {
        RemoveSelected(list, state);
    } else if (operation == QLatin1String("append")) {
        // The append rows use the list's own append, which shows how a selection is kept or set
        // when entries are added.
        list.append(QStringLiteral("x"));
        list.append(QStringLiteral("y"));
    } else {
        RecordingProgress progress;
        ClearList(list, state, progress, dialogs, kLocation);
        // Clearing an idle list reports "List cleared." once. A busy list reports nothing.
        QCOMPARE(progress.texts, busy ? QStringList() : QStringList{QStringLiteral("List cleared.")});
    }

    QTEST(list.texts(), "expected");
    QTEST(list.selected(), "expectedSelected");
    QTEST(list.scrolls, "scrolls");
    QTEST(list.focusCount, "focus");
    QTEST(ErrorLines(dialogs.errors), "errorLines");
    // No row shows a message box; only error boxes are expected.
    QVERIFY(dialogs.messages.isEmpty());
}

void TestListEditing::drag_data()
{
    QTest::addColumn<QStringList>("start");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("expectedSelected");
    QTest::addColumn<QList<int>>("scrolls");

    const QStringList five{"1", "2", "3", "4", "5"};
    // The pointer jumps straight from 2 to 5, so only those two swap and the selection follows the
    // carried entry to 5.
    QTest::newRow("fast drag swaps only the two") << five << "p c2 m5@100 r" << QStringList{"1", "5", "3", "4", "2"}
                                                  << 5 << QList<int>{};
    // Each step swaps the carried entry with its neighbour, so "2" travels to the end and the
    // others shift up.
    QTest::newRow("slow drag carries the entry along") << five << "p c2 m3@100 m4@100 m5@100 r"
                                                       << QStringList{"1", "3", "4", "5", "2"} << 5 << QList<int>{};
    // m4 swaps 2 and 4, giving 1 4 3 2 5. m1 then swaps the carried "2", now at 4, with entry 1,
    // giving 2 4 3 1 5 with entry 1 selected.
    QTest::newRow("back and forth") << five << "p c2 m4@100 m1@100 r" << QStringList{"2", "4", "3", "1", "5"} << 1
                                    << QList<int>{};
    QTest::newRow("within the dragged entry") << five << "p c2 m2@100 r" << five << 2 << QList<int>{};
    // Moving over an entry with the same text as the carried one leaves the list and the selection
    // as they were.
    QTest::newRow("over a copy of the same path") << QStringList{"a", "b", "a"} << "p c1 m3@100 r"
                                                  << QStringList{"a", "b", "a"} << 1 << QList<int>{};
    QTest::newRow("over no entry") << five << "p c2 m0@100 r" << five << 2 << QList<int>{};
    QTest::newRow("without a press") << five << "c2 m5@100" << five << 2 << QList<int>{};
    QTest::newRow("after the release") << five << "p c2 r m5@100" << five << 2 << QList<int>{};
    // Without a click nothing is carried, and the selection stays at entry 1.
    QTest::newRow("nothing picked up") << five << "p m5@100" << five << 1 << QList<int>{};
    // After the carried entry is removed, the next move changes nothing.
    QTest::newRow("picked-up entry removed") << five << "p c2 x2 m4@100" << QStringList{"1", "3", "4", "5"} << 2
                                             << QList<int>{};
    // The second press carries the entry again without a new click. 1 3 2 4 5 becomes 1 3 4 2 5.
    QTest::newRow("picked up again by the next press") << five << "p c2 m3@100 r p m4@100 r"
                                                       << QStringList{"1", "3", "4", "2", "5"} << 4 << QList<int>{};
    // Row 49 of 200 lies in the top quarter, so after the swap the list scrolls to entry 2, just
    // above the carried entry.
    QTest::newRow("near the top edge scrolls up") << five << "p c4 m3@49" << QStringList{"1", "2", "4", "3", "5"}
                                                   << 3 << QList<int>{2};
    QTest::newRow("no scrolling up from the first") << five << "p c2 m1@0" << QStringList{"2", "1", "3", "4", "5"}
                                                    << 1 << QList<int>{};
    // Row 150 lies in the bottom quarter, so the list scrolls to entry 4, just below the carried
    // entry.
    QTest::newRow("near the bottom edge scrolls down") << five << "p c2 m3@150" << QStringList{"1", "3", "2", "4", "5"}
                                                    << 3 << QList<int>{4};
    QTest::newRow("no scrolling down from the last") << five << "p c4 m5@199" << QStringList{"1", "2", "3", "5", "4"}
                                                     << 5 << QList<int>{};
    // Rows 50 and 149 are the edges of the middle half. Both swap, but neither scrolls.
    QTest::newRow("the middle half never scrolls") << five << "p c2 m3@50 m4@149" << QStringList{"1", "3", "4", "2", "5"}
                                                  << 4 << QList<int>{};
    // At the edge rows, the pointer is over the carried entry itself, so nothing swaps and nothing
    // scrolls.
    QTest::newRow("scrolls only when it swaps") << five << "p c2 m2@0 m2@199" << five << 2 << QList<int>{};
}

void TestListEditing::drag()
{
    QFETCH(QStringList, start);
    QFETCH(QString, script);
    PlainEditableList list(start);
    // The drag works on the same list the script edits, so an "x" event changes what the drag
    // sees.
    DragReorder drag(list);
    Play(drag, list, script);
    QTEST(list.texts(), "expected");
    QTEST(list.selected(), "expectedSelected");
    QTEST(list.scrolls, "scrolls");
}

QTEST_GUILESS_MAIN(TestListEditing)
#include "test_listediting.moc"
