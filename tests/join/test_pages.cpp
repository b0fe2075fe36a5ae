// Qt
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "join/joinplan.h"
#include "join/joinrefusals.h"
#include "join/linebusyness.h"
#include "join/pagesplit.h"
#include "support/joinrig.h"
#include "support/picturecompare.h"
#include "support/testpictures.h"
#include "support/textpage.h"

using namespace tessaline;

namespace {
// Busyness as a page of text gives it: lines of text busy, the rows between them blank.
LineBusyness TextBusyness(int length, const TextPage& page)
{
    LineBusyness busyness(size_t(length), 0);
    for (int row = 0; row < length; ++row) {
        const int inLine = (row - page.top) % page.pitch;
        if (row >= page.top && inLine < page.inkRows)
            busyness[size_t(row)] = 1000 + std::uint64_t(row % 17);
    }
    return busyness;
}

QList<int> CutsOf(const QList<PlannedPage>& pages)
{
    QList<int> cuts;
    for (qsizetype page = 1; page < pages.size(); ++page)
        cuts << pages.at(page).rect.top();
    return cuts;
}
}

// A long joined picture cut into pages along its length: each cut moved to the quietest line near
// its place, the pages within their bound, written together under one free base name or not at all.
class TestPages : public QObject
{
    Q_OBJECT

private slots:
    void evenCutsWithoutBusyness_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("by");
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<int>>("cuts");
        const int length = int(PageSplit::Length);
        const int count = int(PageSplit::Count);
        QTest::newRow("three pages of at most 400") << 1000 << length << 400 << QList<int>{333, 667};
        // Pages a tenth shorter than the bound at their even places leave the cuts room to move.
        QTest::newRow("pages of at most 250") << 1000 << length << 250 << QList<int>{200, 400, 600, 800};
        QTest::newRow("fits one page") << 1000 << length << 1000 << QList<int>{};
        QTest::newRow("one line too long") << 1001 << length << 1000 << QList<int>{501};
        QTest::newRow("two pages of an odd length") << 1001 << count << 2 << QList<int>{501};
        QTest::newRow("more pages than lines") << 3 << count << 5 << QList<int>{1, 2};
    }
    void evenCutsWithoutBusyness()
    {
        QFETCH(int, length);
        QFETCH(int, by);
        QFETCH(int, value);
        QFETCH(QList<int>, cuts);
        const PageOptions pages{PageSplit(by), value};
        const int count = PageCount(length, pages);
        QCOMPARE(count, int(cuts.size()) + 1);
        QCOMPARE(ChooseCuts({}, length, count, MaxPageLength(pages)), cuts);
    }

    // Whatever the page length and the lines' rhythm, a blank line within a tenth of a page of the
    // even place takes the cut, and no page passes its bound.
    void cutsFallBetweenLinesOfText_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("by");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("pitch");
        const int length = int(PageSplit::Length);
        const int count = int(PageSplit::Count);
        QTest::newRow("pages of at most 1000, lines of 40") << 9000 << length << 1000 << 40;
        QTest::newRow("a bound just above a line's multiple") << 60000 << length << 4001 << 37;
        QTest::newRow("short pages, long lines") << 5000 << length << 700 << 61;
        QTest::newRow("seven equal pages") << 12345 << count << 7 << 45;
        QTest::newRow("many pages") << 60000 << count << 40 << 52;
    }
    void cutsFallBetweenLinesOfText()
    {
        QFETCH(int, length);
        QFETCH(int, by);
        QFETCH(int, value);
        QFETCH(int, pitch);
        const TextPage text{QSize(1080, length), pitch, pitch * 3 / 4, 5};
        const PageOptions pages{PageSplit(by), value};
        const int count = PageCount(length, pages);
        const QList<int> cuts = ChooseCuts(TextBusyness(length, text), length, count, MaxPageLength(pages));
        QCOMPARE(cuts.size(), count - 1);
        int start = 0;
        for (int cut : cuts + QList<int>{length}) {
            QVERIFY2(!text.cutsText(cut), qPrintable(QStringLiteral("a cut at %1").arg(cut)));
            QVERIFY(cut > start && cut - start <= MaxPageLength(pages));
            QVERIFY(std::abs(cut - start - length / count) <= 2 * (length / count / 10) + 1);
            start = cut;
        }
    }

    // Without a blank line near, the least busy line within the window takes the cut; a quieter
    // one outside it does not.
    void leastBusyLineWithinTheWindow()
    {
        LineBusyness busyness(1000, 500);
        busyness[470] = 300;
        busyness[200] = 0;
        QCOMPARE(ChooseCuts(busyness, 1000, 2, 1000), QList<int>{470});
        busyness[530] = 300;
        // Equally quiet on either side: the nearer to the even place, 500.
        busyness[520] = 300;
        QCOMPARE(ChooseCuts(busyness, 1000, 2, 1000), QList<int>{520});
    }

    void pageNames_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("second");
        QTest::newRow("the free name") << "/p/joined.jpg" << "/p/joined-2.jpg";
        QTest::newRow("a numbered free name") << "/p/joined12.jpg" << "/p/joined12-2.jpg";
        QTest::newRow("a dot in the folder, none in the name") << "/p.q/result" << "/p.q/result-2";
    }
    void pageNames()
    {
        QFETCH(QString, base);
        QFETCH(QString, second);
        QCOMPARE(PagePath(base, 2), second);
    }

    // A page of text side by side with itself: the busyness of its columns follows its glyphs.
    void busynessOfSideBySidePictures()
    {
        // The page's rows turned into columns: its row r is column 99 - r.
        const QImage picture = TextPage{QSize(200, 100)}.render().transformed(QTransform().rotate(90));
        LineBusyness busyness(200, 0);
        AddLineBusyness(busyness, picture, QPoint(0, 0), Orientation::Horizontal);
        AddLineBusyness(busyness, picture, QPoint(100, 0), Orientation::Horizontal);
        QCOMPARE(busyness.at(30), busyness.at(130));
        QVERIFY(busyness.at(5) == 0 && busyness.at(30) > 0);
    }

    // Screenshots of a page of text stacked and cut into pages: every cut between two lines, every
    // page within its bound and equal to its part of the whole, named joined-1.jpg, joined-2.jpg, ...
    void pagesCutBetweenLinesOfScreenshots_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("PNG") << "png";
        QTest::newRow("JPEG at quality 90") << "jpg";
    }
    void pagesCutBetweenLinesOfScreenshots()
    {
        QFETCH(QString, format);
        QTemporaryDir in;
        QTemporaryDir out;
        const TextPage text{QSize(300, 1000)};
        const QImage shot = text.render();
        const QString path = in.filePath(QStringLiteral("shot.") + format);
        QVERIFY(shot.save(path, nullptr, 90));
        JoinRig rig(out.path());
        rig.files = QStringList{path, path, path};
        rig.options.orientation = Orientation::Vertical;
        rig.options.fixedQuality = 100;
        rig.options.pages = {PageSplit::Length, 700};
        const std::optional<JoinOutcome> outcome = rig.run();
        QCOMPARE(outcome->status, JoinOutcome::Status::Done);
        const QList<PlannedPage> pages = outcome->plan->pages;
        QCOMPARE(pages.size(), 5);
        QStringList names;
        for (qsizetype page = 0; page < pages.size(); ++page)
            names << QStringLiteral("joined-%1.jpg").arg(page + 1);
        QCOMPARE(EntriesOf(out.path()), names);
        QCOMPARE(outcome->pagePaths.first(), out.filePath(names.first()));
        QCOMPARE(outcome->message, QStringLiteral("Done. Cut into 5 pages, the first named joined-1.jpg."));
        QImage joined(300, 3000, QImage::Format_RGB32);
        QPainter(&joined).drawTiledPixmap(joined.rect(), QPixmap::fromImage(shot));
        for (int cut : CutsOf(pages))
            QVERIFY2(!text.cutsText(cut % 1000), qPrintable(QStringLiteral("a cut at %1").arg(cut)));
        for (const PlannedPage& page : pages) {
            QVERIFY(page.rect.height() <= 700);
            const QImage written(page.outputPath);
            QCOMPARE(written.size(), page.rect.size());
            QVERIFY(RmseBetween(written, joined.copy(page.rect)) < 0.02);
        }
    }

    // The pages take the first base name under which none of them is taken, and an exact name whose
    // page is taken is refused with nothing written.
    void pageNamesNeverReplace()
    {
        QTemporaryDir in;
        QTemporaryDir out;
        const QString photo = MakeJpeg(in.filePath(QStringLiteral("a.jpg")), QSize(64, 300));
        for (const QString& taken : {QStringLiteral("joined-2.jpg"), QStringLiteral("joined1.jpg")})
            QVERIFY(QFile(out.filePath(taken)).open(QIODevice::WriteOnly));
        JoinRig rig(out.path());
        rig.files = QStringList{photo, photo};
        rig.options.orientation = Orientation::Vertical;
        rig.options.pages = {PageSplit::Count, 2};
        const std::optional<JoinOutcome> outcome = rig.run();
        QVERIFY2(outcome->status == JoinOutcome::Status::Done, qPrintable(outcome->message));
        QCOMPARE(EntriesOf(out.path()), QStringList({"joined-2.jpg", "joined1-1.jpg", "joined1-2.jpg", "joined1.jpg"}));
        QCOMPARE(QFileInfo(out.filePath(QStringLiteral("joined-2.jpg"))).size(), 0);

        QVERIFY(QFile(out.filePath(QStringLiteral("book-2.jpg"))).open(QIODevice::WriteOnly));
        JoinRig exact(out.path());
        std::optional<JoinOutcome> refused;
        QObject::connect(&exact.job(), &JoinJob::finished, [&refused](const JoinOutcome& ended) { refused = ended; });
        exact.job().start({rig.files, rig.options, out.filePath(QStringLiteral("book.jpg"))}, JoinRig::kLocation);
        QVERIFY(QTest::qWaitFor([&refused] { return refused.has_value(); }, JoinRig::kLongestJoinMs));
        QCOMPARE(refused->status, JoinOutcome::Status::Refused);
        QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("book-1.jpg"))));
        QVERIFY2(refused->message.contains(QStringLiteral("book-2.jpg exists already")), qPrintable(refused->message));
    }

    // A tool that writes only some of the pages leaves none of them in the output folder.
    void missingPageLeavesNone()
    {
        QTemporaryDir in;
        QTemporaryDir out;
        const QString photo = MakeJpeg(in.filePath(QStringLiteral("a.jpg")), QSize(64, 300));
        JoinRig rig(out.path());
        rig.useFakeTool("printf page > output-1.jpg\nprintf page > output-3.jpg\n");
        rig.files = QStringList{photo, photo};
        rig.options.orientation = Orientation::Vertical;
        rig.options.pages = {PageSplit::Count, 3};
        QCOMPARE(rig.run()->status, JoinOutcome::Status::Failed);
        QCOMPARE(rig.leftovers(), QStringList());
    }

    // A join longer than JPEG allows is refused with the page length that would write it, and
    // written as pages with it; the lossless engine leaves pages to the tool.
    void tooLongForJpegOffersPages()
    {
        QTemporaryDir in;
        QTemporaryDir out;
        const QString strip = MakeFlatJpeg(in.filePath(QStringLiteral("strip.jpg")), QSize(16, 33000), Qt::gray);
        JoinRig rig(out.path());
        rig.files = QStringList{strip, strip};
        rig.options.orientation = Orientation::Vertical;
        rig.options.qualityMode = QualityMode::SmartDetect;
        std::optional<JoinOutcome> outcome = rig.run();
        QCOMPARE(outcome->status, JoinOutcome::Status::Refused);
        QCOMPARE(outcome->splitLength, std::optional<int>(kMaxJpegSide));
        rig.options.pages = {PageSplit::Length, *outcome->splitLength};
        outcome = rig.run();
        QVERIFY2(outcome->status == JoinOutcome::Status::Done, qPrintable(outcome->message));
        QCOMPARE(outcome->plan->engine, JoinEngineKind::ImageTool);
        QCOMPARE(outcome->plan->losslessRefusal, QStringLiteral("the joined picture is cut into pages"));
        QCOMPARE(outcome->pagePaths.size(), 2);
        for (const QString& page : outcome->pagePaths)
            QCOMPARE(PictureSizeOf(page), QSize(16, 33000));
    }
};

QTEST_MAIN(TestPages)
#include "test_pages.moc"
