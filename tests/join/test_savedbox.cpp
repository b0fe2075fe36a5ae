// Qt
#include <QTemporaryDir>
#include <QTest>

// Local
#include "join/joinoutcome.h"
#include "support/joinrig.h"
#include "support/testpictures.h"

using namespace tessaline;

// The box after a written picture names the file, and its "Open" and "Show in Folder" reach the
// desktop with that file.
class TestSavedBox : public QObject
{
    Q_OBJECT

private slots:
    void buttonsReachTheDesktop_data()
    {
        QTest::addColumn<SavedChoice>("choice");
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("shown");
        QTest::newRow("OK") << SavedChoice::Ok << 0 << 0;
        QTest::newRow("Open") << SavedChoice::Open << 1 << 0;
        QTest::newRow("Show in Folder") << SavedChoice::ShowInFolder << 0 << 1;
    }

    void buttonsReachTheDesktop()
    {
        QFETCH(SavedChoice, choice);
        QFETCH(int, opened);
        QFETCH(int, shown);
        QTemporaryDir folder;
        JoinRig rig(folder.path());
        rig.files = {MakeJpeg(folder.filePath(QStringLiteral("a.jpg")), QSize(8, 8))};
        rig.dialogs.savedChoices = {choice};
        QVERIFY(rig.run());
        const QString written = folder.filePath(QStringLiteral("joined.jpg"));
        QCOMPARE(rig.dialogs.messages, QStringList{QStringLiteral("Done.")});
        QCOMPARE(rig.dialogs.savedFiles, QStringList{written});
        QCOMPARE(rig.desktop.openedFiles, QStringList(opened, written));
        QCOMPARE(rig.desktop.shownInFolder, QStringList(shown, written));
    }

    // Without a program that shows pictures or folders, "Open" and "Show in Folder" say so and
    // where the picture is.
    void buttonWithoutAProgramSaysWhere_data()
    {
        QTest::addColumn<SavedChoice>("choice");
        QTest::addColumn<QString>("said");
        QTest::newRow("Open") << SavedChoice::Open
                              << "The picture could not be opened: no program to show pictures was found.";
        QTest::newRow("Show in Folder") << SavedChoice::ShowInFolder
                                        << "The folder could not be opened: no program to show folders was found.";
    }

    void buttonWithoutAProgramSaysWhere()
    {
        QFETCH(SavedChoice, choice);
        QFETCH(QString, said);
        QTemporaryDir folder;
        JoinRig rig(folder.path());
        rig.files = {MakeJpeg(folder.filePath(QStringLiteral("a.jpg")), QSize(8, 8))};
        rig.dialogs.savedChoices = {choice};
        rig.desktop.filesOpen = false;
        rig.desktop.foldersOpen = false;
        QVERIFY(rig.run());
        const QString written = folder.filePath(QStringLiteral("joined.jpg"));
        QCOMPARE(rig.dialogs.messages,
                 QStringList({QStringLiteral("Done."), said + QStringLiteral("\r\rIt is saved as ") + written}));
    }

    // "Done." stays the first line, the file comes next and the damaged files after it.
    void boxTextNamesTheFileAfterDone()
    {
        QCOMPARE(SavedBoxText(QStringLiteral("Done."), QStringLiteral("/p/joined.jpg")),
                 QStringLiteral("Done.\r\n\r\nSaved as /p/joined.jpg"));
        QCOMPARE(SavedBoxText(QStringLiteral("Done.\r\n\r\nThese files are damaged:\r\n/p/a.jpg"), QStringLiteral("/p/j.jpg")),
                 QStringLiteral("Done.\r\n\r\nSaved as /p/j.jpg\r\n\r\nThese files are damaged:\r\n/p/a.jpg"));
    }

    // The list as the join ends against the pictures joined: the first line tells of any change,
    // "Done." first and the damaged files still after it.
    void messageTellsOfTheListChanged_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("told");
        const QString damaged = QStringLiteral("\r\n\r\nThese files are damaged: their picture data ends too soon, so "
                                               "their part of the joined picture is partly grey.\r\n/p/b.jpg");
        QTest::newRow("unchanged") << QStringList{"/p/a.jpg", "/p/b.jpg"} << "Done." + damaged;
        QTest::newRow("added") << QStringList{"/p/a.jpg", "/p/b.jpg", "/p/g.jpg"}
                               << "Done. Joined 2 pictures; 1 added during the join is in the list for the next join."
                                      + damaged;
        QTest::newRow("otherwise changed") << QStringList{"/p/b.jpg", "/p/a.jpg"}
                                           << "Done. Joined 2 pictures; the list changed during the join." + damaged;
    }

    void messageTellsOfTheListChanged()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, told);
        JoinOutcome outcome = JoinOutcome::done(QStringLiteral("/p/joined.jpg"), {QStringLiteral("/p/b.jpg")});
        outcome.plan = JoinPlan{};
        for (const QString& path : {QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b.jpg")}) {
            MeasuredInput input;
            input.path = path;
            outcome.plan->inputs << input;
        }
        QCOMPARE(MessageForList(outcome, listed), told);
        // Only a written picture's message changes.
        QCOMPARE(MessageForList(JoinOutcome::stopped(), listed), QStringLiteral("Joining stopped."));
    }
};

QTEST_GUILESS_MAIN(TestSavedBox)
#include "test_savedbox.moc"
