// Qt
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "common/apptitle.h"
#include "common/paths.h"

using namespace tessaline;

// Table-driven checks of the path helpers: separator clean-up, splitting a path into folder and
// name, removing the extension, expanding the home folder, making a path absolute, the existence
// checks and shortening a title. Each _data slot fills a table with QTest::newRow, and its partner
// slot reads one row at a time with QFETCH, so every row runs as a case of its own. The separator
// and the home folder are passed in, not read from the platform, so both the Windows rules and the
// POSIX rules run on any machine.
class TestPaths : public QObject
{
    Q_OBJECT

private slots:
    void normalizePath_data();
    void normalizePath();
    void pathParts_data();
    void pathParts();
    void stripExtension_data();
    void stripExtension();
    void expandHome_data();
    void expandHome();
    void absoluteFrom_data();
    void absoluteFrom();
    void existence();
    void shortTitle_data();
    void shortTitle();
};

void TestPaths::normalizePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");
    const QChar back = QLatin1Char('\\');
    const QChar slash = QLatin1Char('/');
    // In these C++ literals each "\\" is one backslash. This row holds two in a row and expects
    // one, while the next two rows hold three and four and expect two.
    QTest::newRow("doubled backslash") << "C:\\\\Photos\\a.jpg" << back << "C:\\Photos\\a.jpg";
    QTest::newRow("three become two") << "C:\\a\\\\\\b" << back << "C:\\a\\\\b";
    QTest::newRow("four become two") << "C:\\a\\\\\\\\b" << back << "C:\\a\\\\b";
    QTest::newRow("network path keeps its two") << "\\\\server\\share\\\\joined.jpg" << back
                                                << "\\\\server\\share\\joined.jpg";
    // With the backslash separator a leading run always ends as exactly two: one backslash is
    // doubled and a longer run is cut to two. This keeps the network-path form.
    QTest::newRow("one leading backslash becomes two") << "\\dir\\x" << back << "\\\\dir\\x";
    QTest::newRow("many leading backslashes become two") << "\\\\\\\\dir" << back << "\\\\dir";
    QTest::newRow("trailing separator folder") << "C:\\out\\\\joined.jpg" << back << "C:\\out\\joined.jpg";
    // With '/' the leading pair is not kept, unlike the backslash rule. A run of three still drops
    // to two, and a backslash is an ordinary name character.
    QTest::newRow("posix doubled slash") << "/home/u//joined.jpg" << slash << "/home/u/joined.jpg";
    QTest::newRow("posix leading pair collapses") << "//home/u" << slash << "/home/u";
    QTest::newRow("posix three become two") << "/a///b" << slash << "/a//b";
    QTest::newRow("posix backslash is a name character") << "/a\\\\b" << slash << "/a\\\\b";
    QTest::newRow("empty") << "" << slash << "";
}

void TestPaths::normalizePath()
{
    QFETCH(QString, path);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    QCOMPARE(NormalizePath(path, separator), expected);
}

void TestPaths::pathParts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("folder");
    // FolderOf keeps its trailing separator, so the folder followed by the file name gives back
    // the whole path. With no separator the folder is empty.
    QTest::newRow("windows") << "C:\\p\\a.jpg" << QChar('\\') << "a.jpg" << "C:\\p\\";
    QTest::newRow("posix") << "/p/q/a b.jpg" << QChar('/') << "a b.jpg" << "/p/q/";
    QTest::newRow("no separator") << "a.jpg" << QChar('/') << "a.jpg" << "";
    QTest::newRow("trailing separator") << "/p/" << QChar('/') << "" << "/p/";
    // Only the separator passed in splits the path, so a Windows path read with '/' is all file
    // name and has no folder.
    QTest::newRow("other platform's separator is a name character") << "C:\\p\\a.jpg" << QChar('/')
                                                                     << "C:\\p\\a.jpg" << "";
}

void TestPaths::pathParts()
{
    QFETCH(QString, path);
    QFETCH(QChar, separator);
    QFETCH(QString, fileName);
    QFETCH(QString, folder);
    QCOMPARE(FileNameOf(path, separator), fileName);
    QCOMPARE(FolderOf(path, separator), folder);
}

void TestPaths::stripExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("plain") << "/p/joined.jpg" << "/p/joined";
    QTest::newRow("numbered") << "/p/joined12.jpg" << "/p/joined12";
    QTest::newRow("last dot only") << "/p/a.b.jpg" << "/p/a.b";
    // A dot in first place starts no extension, so ".jpg" stays whole, while "a.jpg" loses ".jpg".
    // Only the last dot counts, as "a.b.jpg" shows.
    QTest::newRow("dot first") << ".jpg" << ".jpg";
    QTest::newRow("dot second") << "a.jpg" << "a";
    QTest::newRow("no dot") << "/p/joined" << "/p/joined";
}

void TestPaths::stripExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(StripExtension(path), expected);
}

void TestPaths::expandHome_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // Only a lone "~" or "~" followed by '/' is replaced by the home folder given. "~bob", "~x"
    // and a "~" further along the path are left as they are.
    QTest::newRow("home alone") << "~" << "/home/u";
    QTest::newRow("home with separator") << "~/" << "/home/u/";
    QTest::newRow("inside home") << "~/Pictures/x" << "/home/u/Pictures/x";
    QTest::newRow("another user's home stays") << "~bob/x" << "~bob/x";
    QTest::newRow("tilde inside a name stays") << "/p/~/x" << "/p/~/x";
    QTest::newRow("tilde name in the current folder") << "~x" << "~x";
    QTest::newRow("empty") << "" << "";
}

void TestPaths::expandHome()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(ExpandHome(path, QStringLiteral("/home/u")), expected);
}

// A relative path is taken from the folder, whatever it starts with: QDir would keep a name that
// starts with ':' as one of Qt's resources.
void TestPaths::absoluteFrom_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("relative") << "/home/u" << "a.jpg" << "/home/u/a.jpg";
    QTest::newRow("absolute stays") << "/home/u" << "/p/a.jpg" << "/p/a.jpg";
    // ":a.jpg" is joined under the folder like any other relative name.
    QTest::newRow("a colon first") << "/home/u" << ":a.jpg" << "/home/u/:a.jpg";
    // The root already ends in '/', so no second slash is added: "/" and "a.jpg" give "/a.jpg".
    QTest::newRow("from the root") << "/" << "a.jpg" << "/a.jpg";
}

void TestPaths::absoluteFrom()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(AbsoluteFrom(folder, path), expected);
}

void TestPaths::existence()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.jpg"));
    // Opening the file for writing creates it. The QFile is a temporary, destroyed at the end of
    // this statement, which closes the file.
    QFile(file).open(QIODevice::WriteOnly);
    QVERIFY(FileExists(file));
    // FileExists is also true for a folder, while FolderExists is false for a file. Both are false
    // for an empty path.
    QVERIFY(FileExists(dir.path()));
    QVERIFY(!FileExists(dir.filePath(QStringLiteral("missing"))));
    QVERIFY(!FileExists(QString()));
    QVERIFY(FolderExists(dir.path()));
    // A trailing '/' still names the folder.
    QVERIFY(FolderExists(dir.path() + QLatin1Char('/')));
    QVERIFY(!FolderExists(file));
    QVERIFY(!FolderExists(QString()));
}

void TestPaths::shortTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one word stays whole") << kProductName << "Tessaline";
    QTest::newRow("two words give the first") << "Tessaline Joiner" << "Tessaline";
    // ShortTitle always drops the last word once when there is more than one word. It then keeps
    // dropping words while the title is longer than 40 characters. The 54-character row drops to
    // 43, which is still too long, then to 32, keeping three words.
    QTest::newRow("first cut always made") << "A B C" << "A B";
    QTest::newRow("cut while longer than 40")
        << "Abcdefghij Abcdefghij Abcdefghij Abcdefghij Abcdefghij" << "Abcdefghij Abcdefghij Abcdefghij";
}

void TestPaths::shortTitle()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(ShortTitle(name), expected);
}

QTEST_GUILESS_MAIN(TestPaths)
#include "test_paths.moc"
