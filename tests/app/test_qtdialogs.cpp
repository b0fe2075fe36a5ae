// The translations between the program's dialog texts and Qt's file dialog, and the desktop's
// programs as Qt starts them.

// Qt
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "app/qtdesktop.h"
#include "app/qtdialogs.h"
#include "filelist/openanswer.h"

using namespace tessaline;

class TestQtDialogs : public QObject
{
    Q_OBJECT

private slots:
    void filterPairsBecomeQtNameFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("nameFilters");
        QTest::newRow("the add dialog's filter")
            << "JPG/JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|" << QStringList{"JPG/JPEG (*.jpg;*.jpeg) (*.jpg *.jpeg)"};
        QTest::newRow("two pairs, no closing bar")
            << "Pictures|*.jpg;*.png|All|*" << QStringList{"Pictures (*.jpg *.png)", "All (*)"};
        QTest::newRow("nothing") << "" << QStringList();
    }
    void filterPairsBecomeQtNameFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, nameFilters);
        QCOMPARE(NameFiltersOf(filter), nameFilters);
    }

    // "Done." and "No files added." are narrower than their title: shown, the box is still wide
    // enough for the whole title.
    void boxesAreWideEnoughForTheirTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("short text") << "Tessaline" << "Done.";
        QTest::newRow("long title") << "Application Error" << "No files added.";
    }
    void boxesAreWideEnoughForTheirTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QMessageBox plain(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
        plain.show();
        QVERIFY2(plain.width() < WidthForTitle(plain, title), "a plain box is narrower than its title");
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
        WidenForTitle(box);
        box.show();
        QVERIFY(box.width() >= WidthForTitle(box, title));
    }

    void chosenFilesBecomeTheDialogsAnswer_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("answer");
        const QChar nul(0);
        QTest::newRow("cancel") << QStringList() << QString();
        QTest::newRow("one file: its path") << QStringList{"/p q/a.jpg"} << "/p q/a.jpg";
        QTest::newRow("several: folder, then names")
            << QStringList{"/p/b.jpg", "/p/a.jpg"} << QString("/p") + nul + "b.jpg" + nul + "a.jpg";
        QTest::newRow("several in the root folder")
            << QStringList{"/a.jpg", "/b.jpg"} << QString("/") + nul + "a.jpg" + nul + "b.jpg";
        // "/a/x.jpg" "/b/y.jpg" typed into the name box: the dialog hands back both whole.
        QTest::newRow("typed from two folders")
            << QStringList{"/a/x.jpg", "/b/y.jpg", "/a/z.jpg"}
            << QString("/a") + nul + "x.jpg" + nul + "/b/y.jpg" + nul + "z.jpg";
        QTest::newRow("from a sub-folder and the root")
            << QStringList{"/a.jpg", "/a/b.jpg"} << QString("/") + nul + "a.jpg" + nul + "/a/b.jpg";
    }
    void chosenFilesBecomeTheDialogsAnswer()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QString, answer);
        QCOMPARE(OpenDialogAnswer(chosen), answer);
        // What the list takes from the answer is what was chosen, each in its own folder.
        QCOMPARE(PathsFromOpenAnswer(answer), chosen);
    }

    // A desktop without a file manager on the bus and without a launcher on the path: both ways of
    // showing the picture answer that nothing showed it, for the window to say so.
    void nothingToShowWithIsTold()
    {
        QTemporaryDir emptyPath;
        const QByteArray path = qgetenv("PATH");
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("PATH", QFile::encodeName(emptyPath.path()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(emptyPath.filePath(QStringLiteral("no-bus"))));
        QtDesktop desktop;
        const bool opened = desktop.openFile(emptyPath.filePath(QStringLiteral("joined.jpg")));
        const bool shown = desktop.showInFolder(emptyPath.filePath(QStringLiteral("joined.jpg")));
        qputenv("PATH", path);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        QVERIFY(!opened);
        QVERIFY(!shown);
    }
};

QTEST_MAIN(TestQtDialogs)

#include "test_qtdialogs.moc"
