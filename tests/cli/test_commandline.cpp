// C++
#include <csignal>

// Qt
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "cli/pathlistfile.h"
#include "support/enginefixtures.h"
#include "support/foldertree.h"
#include "support/photopictures.h"
#include "support/programrun.h"
#include "support/screenshotpictures.h"
#include "support/terminalrun.h"
#include "support/testpictures.h"

using namespace tessaline;

namespace {
// Path of the program under test, fixed when the test is built; every run in this class starts it
// from here with the temporary root as its working folder.
const QString kProgram = QStringLiteral(TESSALINE_EXECUTABLE);

// Splits captured output into lines after decoding it with the local 8-bit codec, dropping empty
// pieces so the trailing line break adds no blank entry. A name that holds a line break therefore
// comes back as two entries.
QStringList Lines(const QByteArray& output)
{
    return QString::fromLocal8Bit(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
}

// "tessaline --join" as scripts use it: the plan it prints, the file it writes and names, and
// every bad input turned away with its exit status, nothing written.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // Builds the pictures, folders and lists that every later test relies on, all inside the one
    // temporary root. Relative names in the arguments resolve there because each run uses that
    // root as its working folder.
    void initTestCase()
    {
        // If the temporary folder could not be made, every path below would point nowhere, so stop
        // here.
        QVERIFY(m_root.isValid());
        // 40x30 at quality 85 against b.jpg's 20x30 at 70. The expected plans use these numbers:
        // side by side they make 60x30, and 85 is the highest quality among them.
        MakeJpeg(path("a.jpg"), QSize(40, 30), 85);
        MakeJpeg(path("b.jpg"), QSize(20, 30), 70);
        // A plain white PNG gives a non-JPEG input. Its blank rows leave the page cutter nothing
        // to prefer, so cuts stay at their even places.
        QImage screenshot(QSize(20, 10), QImage::Format_RGB32);
        screenshot.fill(Qt::white);
        QVERIFY(screenshot.save(path("shot.png"), "PNG"));
        // tree/sub checks that a folder is walked down to its nested files; the empty folder gives
        // the "No files added." refusal.
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("tree/sub")));
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("empty")));
        MakeJpeg(path("tree/c.jpg"), QSize(10, 30), 60);
        MakeJpeg(path("tree/sub/d.jpg"), QSize(10, 30), 60);
        // The embedded line break is read through -0 lists and shown on a terminal as '?'.
        MakeJpeg(path("new\nline.jpg"), QSize(5, 30), 60);
        // Joined by hand: Qt counts a leading colon as an absolute resource path, so path() would
        // hand the bare name back.
        MakeJpeg(m_root.path() + "/:colon.jpg", QSize(10, 10), 60);
        MakePhotoJpeg(path("photo.jpg"), QSize(64, 32));
        // The same two names, separated once by line breaks and once by NULs. This lets the test
        // check that the separator must match the -0 flag.
        WriteTestFile(path("lines.txt"), "a.jpg\nb.jpg\n");
        // The length is given explicitly: 6 + 6 bytes. Without it the constructor would stop at
        // the first NUL.
        WriteTestFile(path("nuls.txt"), QByteArray("a.jpg\0b.jpg\0", 12));
        // 6 bytes for "a.jpg\n" and 7 for "b\0.jpg\n". A single NUL inside a line-separated list
        // is enough to be called NUL-separated.
        WriteTestFile(path("nul-in-a-line.txt"), QByteArray("a.jpg\nb\0.jpg\n", 13));
        // One entry past kMaxPathListEntries, so the list is refused for its count rather than for
        // its size.
        WriteTestFile(path("million.txt"), QByteArray("x\n").repeated(kMaxPathListEntries + 1));
        QByteArray missing;
        // A hundred names that do not exist (gone0.jpg to gone99.jpg). The refusal lists only the
        // first of them and counts the rest.
        for (int i = 0; i < 100; ++i)
            missing += "gone" + QByteArray::number(i) + ".jpg\n";
        WriteTestFile(path("missing.txt"), missing);
    }

    // Each row holds the arguments that follow --dry-run, and every line the plan must print. The
    // plan lists the absolute input paths, then the size, any placements, the quality and the
    // engine with its reason.
    void dryRunPrintsThePlan_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("printed");
        const QString a = path("a.jpg");
        const QString b = path("b.jpg");
        // 40 + 20 wide by 30 high; the quality is a.jpg's 85, the higher of 85 and 70.
        QTest::newRow("side by side, Smart-Detect takes the highest")
            << QStringList{"a.jpg", "b.jpg"} << QStringList{a, b, "size: 60x30", "quality: 85", "engine: convert (a.jpg and b.jpg were saved with different quantisation tables)"};
        // Stacked: as wide as the widest picture (40) and 30 + 30 high.
        QTest::newRow("stacked") << QStringList{"--vertical", "a.jpg", "b.jpg"}
                                 << QStringList{a, b, "size: 40x60", "quality: 85", "engine: convert (a.jpg and b.jpg were saved with different quantisation tables)"};
        // Half of 60x30 is 30x15.
        QTest::newRow("reduced") << QStringList{"--reduce", "50", "a.jpg", "b.jpg"}
                                 << QStringList{a, b, "size: 30x15", "quality: 85", "engine: convert (the pictures are reduced)"};
        // Two 20x10 shots side by side make 40x10. With no JPEG to read a quality from, the fixed
        // 85 is kept.
        QTest::newRow("no JPEG: Smart-Detect keeps the fixed quality and says why")
            << QStringList{"shot.png", "shot.png"}
            << QStringList{path("shot.png"), path("shot.png"), "size: 40x10", "quality: 85: no JPEG among the pictures",
                           "engine: convert (shot.png is not a JPEG)"};
        QTest::newRow("fixed quality 0 is written as 1")
            << QStringList{"--quality", "0", "b.jpg"}
            << QStringList{b, "size: 20x30", "quality: 1", "engine: convert (a fixed quality is chosen)"};
        // b.jpg 20 plus tree/c.jpg 10 plus tree/sub/d.jpg 10 gives 40x30. The quality is b's 70,
        // the highest among 70, 60 and 60.
        QTest::newRow("a folder adds its tree as a drop does")
            << QStringList{"b.jpg", "tree"}
            << QStringList{b, path("tree/c.jpg"), path("tree/sub/d.jpg"), "size: 40x30", "quality: 70",
                           "engine: convert (b.jpg and c.jpg were saved with different quantisation tables)"};
        // Options may follow file names, and everything after "--" is a file. The input order here
        // puts b before a.
        QTest::newRow("an option after the files, a file after --")
            << QStringList{"b.jpg", "--smart", "--", "a.jpg"}
            << QStringList{b, a, "size: 60x30", "quality: 85", "engine: convert (b.jpg and a.jpg were saved with different quantisation tables)"};
        // Both pictures are already 30 high, so matching leaves them as they are. Width is 2 + 40
        // + 4 + 20 + 2 = 68 and height is 2 + 30 + 2 = 34, with b placed at x = 2 + 40 + 4 = 46.
        QTest::newRow("arranged: matched, centred, spacing, border, a colour code")
            << QStringList{"--match", "--align", "center", "--spacing", "4", "--border", "2", "--background", "#336699",
                           "a.jpg", "b.jpg"}
            << QStringList{a, b, "size: 68x34", "place: 40x30+2+2", "place: 20x30+46+2", "quality: 85", "engine: convert (a.jpg and b.jpg were saved with different quantisation tables)"};
        // One column is as wide as a.jpg (40). Aligned to the end, the 20-wide b.jpg sits at x =
        // 40 - 20 = 20, below a at y = 30.
        QTest::newRow("one per row, at the end, a colour name")
            << QStringList{"--columns", "1", "--align", "end", "--background", "navy", "a.jpg", "b.jpg"}
            << QStringList{a, b, "size: 40x60", "place: 40x30+0+0", "place: 20x30+20+30", "quality: 85", "engine: convert (a.jpg and b.jpg were saved with different quantisation tables)"};
        // The 60x30 join is scaled so its longest side is 30, giving 30x15. The 10 percent
        // reduction is not applied.
        QTest::newRow("longest side: scaled, the percentage left aside")
            << QStringList{"--max-side", "30", "--reduce", "10", "a.jpg", "b.jpg"}
            << QStringList{a, b, "size: 30x15", "max-side: 30, scaled from 60x30", "quality: 85",
                           "engine: convert (a longest side is set)"};
        // 60 is already under 100, so the size stays 60x30.
        QTest::newRow("longest side above the join: never enlarged")
            << QStringList{"--max-side", "100", "a.jpg", "b.jpg"}
            << QStringList{a, b, "size: 60x30", "max-side: 100, not scaled", "quality: 85",
                           "engine: convert (a longest side is set)"};
        QTest::newRow("size limit that the quality chosen fits")
            << QStringList{"--max-size", "500K", "a.jpg"}
            << QStringList{a, "size: 40x30", "quality: 85", "max-size: 500000 bytes, quality about 85",
                           "engine: convert (a size limit is set)"};
        // A caption size of 10 gives a 15-row band under each picture: 30 + 15 = 45 high, with
        // each band starting at y = 30.
        QTest::newRow("captions: numbers in a band under each picture")
            << QStringList{"--captions", "number", "--caption-size", "10", "a.jpg", "b.jpg"}
            << QStringList{a, b, "size: 60x45", "place: 40x30+0+0", "place: 20x30+40+0", "caption: 40x15+0+30 1",
                           "caption: 20x15+40+30 2", "quality: 85", "engine: convert (captions are drawn)"};
        // Size 6 gives 9-row bands: a takes 30 + 9 rows, b starts at y = 39 and its band at 69,
        // and the total is 78.
        QTest::newRow("captions stacked: names without extension")
            << QStringList{"--vertical", "--captions", "stem", "--caption-size", "6", "a.jpg", "b.jpg"}
            << QStringList{a, b, "size: 40x78", "place: 40x30+0+0", "place: 20x30+0+39", "caption: 40x9+0+30 a",
                           "caption: 20x9+0+69 b", "quality: 85", "engine: convert (captions are drawn)"};
        QTest::newRow("PNG: no quality") << QStringList{"--format", "png", "a.jpg", "b.jpg"}
                                         << QStringList{a, b, "size: 60x30", "format: PNG", "engine: convert (it is saved as PNG)"};
        // No --format is given; WebP is taken from the .webp extension of --output.
        QTest::newRow("WebP by the output's extension")
            << QStringList{"--output", "shared.webp", "a.jpg", "b.jpg"}
            << QStringList{a, b, "size: 60x30", "format: WebP", "quality: 85", "engine: convert (it is saved as WebP)"};
        // Blank pictures: every line is as quiet as the next, so the cut stays at its even place.
        QTest::newRow("pages: each where it is cut, and its file")
            << QStringList{"--vertical", "--pages", "2", "shot.png", "shot.png", "shot.png"}
            << QStringList{path("shot.png"), path("shot.png"), path("shot.png"), "size: 20x30",
                           "page: 20x15+0+0 " + path("joined-1.jpg"), "page: 20x15+0+15 " + path("joined-2.jpg"),
                           "quality: 85: no JPEG among the pictures", "engine: convert (the joined picture is cut into pages)"};
        // Matched to the narrower width, a.jpg becomes 20x15 and b.jpg stays 20x30, so b starts at
        // y = 15 and the total is 45.
        QTest::newRow("stacked, same width") << QStringList{"--vertical", "--match", "a.jpg", "b.jpg"}
                                             << QStringList{a, b, "size: 20x45", "place: 20x15+0+0", "place: 20x30+0+15",
                                                            "quality: 85", "engine: convert (a.jpg and b.jpg were saved with different quantisation tables)"};
    }

    // Runs each row as a dry run. The root's listing, taken before and after, proves that a plan
    // writes nothing.
    void dryRunPrintsThePlan()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, printed);
        const QStringList before = EntriesOf(m_root.path());
        // runJoin puts --join in front, so the program sees "--join --dry-run" and then the row's
        // arguments.
        const ProgramRun run = runJoin(QStringList{"--dry-run"} + arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(Lines(run.standardOutput), printed);
        QCOMPARE(EntriesOf(m_root.path()), before);
    }

    // Overlapping screenshots: the dry run prints what each keeps and what each seam left out, and
    // names a pair that does not overlap; the join names it after "Done.".
    void trimOverlapPrintsCropsAndSeams()
    {
        // The captures and the join go into their own folder, so the root's listing stays as other
        // tests expect.
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("shots")));
        const ScrolledCaptures scrolled = CaptureScrolled(DrawnPage(300, 2000), 40, 500, {300});
        QList<QImage> captures = scrolled.captures;
        // A capture taken from another drawn page, which the test expects to share no rows with
        // the capture before it.
        captures << CaptureScrolled(DrawnPage(300, 2000, 7), 40, 500, {}).captures.first();
        // Saved as shot-1.png and so on. The expected seam lines quote these names.
        const QStringList files = SaveCaptures(captures, path("shots"), "png");

        // The test relies on the files keeping their order, since each seam is found between
        // neighbours.
        const ProgramRun dryRun = runJoin(QStringList{"--dry-run", "--vertical", "--trim-overlap"} + files);

        QCOMPARE(dryRun.exitCode, 0);
        const QStringList lines = Lines(dryRun.standardOutput);
        // The first three lines are the input paths, so the fourth is the size. 1300 rows are 500
        // from the first capture, 300 that the second keeps after dropping 200 rows (header 40
        // plus 160 overlapping), and the third joined whole.
        QCOMPARE(lines.value(3), QStringLiteral("size: 300x1300"));
        QVERIFY2(lines.contains(QStringLiteral("crop: 300x500+0+0")), dryRun.standardOutput.constData());
        QVERIFY2(lines.contains(QStringLiteral("crop: 300x300+0+200")), dryRun.standardOutput.constData());
        QVERIFY2(lines.contains(QStringLiteral("overlap: shot-1.png, shot-2.png: 160 rows taken once (header 40, footer 0)")),
                 dryRun.standardOutput.constData());
        // The third capture matches nothing, so the plan names the pair and joins them unchanged.
        const QString unmatched = QStringLiteral("overlap: shot-2.png, shot-3.png: no overlap found, joined as they are");
        QVERIFY2(lines.contains(unmatched), dryRun.standardOutput.constData());

        // A real join with the same inputs; its written size must equal what the dry run planned.
        const ProgramRun join = runJoin(QStringList{"--vertical", "--trim-overlap", "--output", path("shots/joined.jpg")} + files);
        QCOMPARE(join.exitCode, 0);
        // Standard error names the unmatched pair during a real join too.
        QVERIFY2(Lines(join.standardError).contains(QStringLiteral("shot-2.png, shot-3.png")), join.standardError.constData());
        QCOMPARE(QImage(path("shots/joined.jpg")).size(), QSize(300, 1300));
    }

    // The list comes after the arguments; with -0 a name may hold a line break.
    void filesFromList_data()
    {
        // Each row holds arguments, bytes fed to standard input, and the leading lines of the
        // plan.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("printed");
        // Input is 13 bytes for "new\nline.jpg\0" and 11 for "tree/c.jpg\0". The size is 40 + 5 +
        // 10 = 55 wide.
        QTest::newRow("NUL-separated on standard input")
            << QStringList{"--files-from", "-", "-0", "a.jpg"} << QByteArray("new\nline.jpg\0tree/c.jpg\0", 24)
            // The name with a line break prints as two lines.
            << QStringList{path("a.jpg"), path("new"), "line.jpg", path("tree/c.jpg"), "size: 55x30"};
        // Qt would take it for one of its resources (so does the test's own path()).
        QTest::newRow("a name that starts with a colon") << QStringList{"--files-from", "-"} << QByteArray(":colon.jpg\n")
                                                         << QStringList{m_root.path() + "/:colon.jpg", "size: 10x10"};
        // list.txt holds a relative name, a blank line and an absolute name. The blank line must
        // be skipped, and both kinds of name must resolve.
        QTest::newRow("one a line from a file") << QStringList{"--files-from", "list.txt"} << QByteArray()
                                                << QStringList{path("b.jpg"), path("tree/c.jpg"), "size: 30x30"};
    }

    // Writes list.txt afresh for every row, even rows that read standard input. The file is
    // removed straight after the run so it does not stay in the root.
    void filesFromList()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, printed);
        WriteTestFile(path("list.txt"), "b.jpg\n\n" + QFile::encodeName(path("tree/c.jpg")) + "\n");
        const ProgramRun run = runJoin(QStringList{"--dry-run"} + arguments, input);
        QFile::remove(path("list.txt"));
        QCOMPARE(run.exitCode, 0);
        // Only the leading lines are compared, so the quality and engine lines that follow are not
        // pinned by these rows.
        QCOMPARE(Lines(run.standardOutput).mid(0, printed.size()), printed);
    }

    // Rows run in order and share the root. "the next free name" expects joined.jpg to be taken by
    // the row before it, so reordering the rows changes the expected names.
    void writesAndPrintsOnlyThePath_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("quality");
        QTest::newRow("the current folder") << QStringList{"a.jpg", "b.jpg"} << "joined.jpg" << QSize(60, 30) << 85;
        QTest::newRow("the next free name") << QStringList{"a.jpg", "b.jpg"} << "joined1.jpg" << QSize(60, 30) << 85;
        QTest::newRow("arranged") << QStringList{"--match", "--spacing", "4", "--border", "2", "--background", "#336699",
                                                 "a.jpg", "b.jpg"}
                                  << "joined12.jpg" << QSize(68, 34) << 85;
        // With a folder as --output, the default name goes inside it. Two b.jpg stacked make 20x60
        // at b's quality 70.
        QTest::newRow("a folder") << QStringList{"--output", "tree", "--vertical", "b.jpg", "b.jpg"}
                                  << "tree/joined.jpg" << QSize(20, 60) << 70;
        // A full file name is written as given, even with the .jpeg extension. The fixed quality
        // 40 must reach the file.
        QTest::newRow("exactly this file") << QStringList{"--output", "tree/sub/picture.jpeg", "--quality", "40", "a.jpg"}
                                           << "tree/sub/picture.jpeg" << QSize(40, 30) << 40;
    }

    // A real join must print the written path as its only standard output line, and the file must
    // have the expected size and quality.
    void writesAndPrintsOnlyThePath()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, written);
        QFETCH(QSize, size);
        QFETCH(int, quality);
        const ProgramRun run = runJoin(arguments);
        QCOMPARE(run.exitCode, 0);
        // encodeName turns the path into the bytes the program prints, so the comparison is byte
        // for byte, newline included.
        QCOMPARE(run.standardOutput, QFile::encodeName(path(written)) + "\n");
        // Standard error is no terminal here: the message and the engine alone, no progress lines.
        QVERIFY2(run.standardError.startsWith("Done.\nengine: convert (") && run.standardError.count('\n') == 2,
                 run.standardError.constData());
        QCOMPARE(PictureSizeOf(path(written)), size);
        // ToolQualityOf reads the quality back from the written file, so the chosen quality is
        // checked where it ends up, not only in the plan.
        QCOMPARE(ToolQualityOf(path(written)), quality);
    }

    // The format chosen by --format, or by the extension of the exact name: the file holds it, and
    // "Done." names it.
    void writesTheFormatChosen_data()
    {
        // Each row holds the arguments, the path that must be written, the format Qt must find in
        // its bytes, and how standard error must begin.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("done");
        QTest::newRow("--format png") << QStringList{"--format", "png", "--output", "formats/", "a.jpg", "b.jpg"}
                                      << "formats/joined.png" << QByteArray("png") << QByteArray("Done. Joined as PNG.\n");
        // The row before left formats/joined.png behind, so this one must take joined1.png.
        QTest::newRow("the next free PNG name") << QStringList{"--format", "png", "--output", "formats/", "a.jpg"}
                                                << "formats/joined1.png" << QByteArray("png") << QByteArray("Done. Joined as PNG.\n");
        QTest::newRow("by the name's extension") << QStringList{"--output", "formats/shared.webp", "a.jpg", "b.jpg"}
                                                 << "formats/shared.webp" << QByteArray("webp") << QByteArray("Done. Joined as WebP.\n");
        QTest::newRow("lossless WebP under its name")
            << QStringList{"--format", "webp-lossless", "--output", "formats/lossless.webp", "a.jpg"} << "formats/lossless.webp"
            << QByteArray("webp") << QByteArray("Done. Joined as lossless WebP.\n");
        // For JPEG, only "Done." is required at the start; no "Joined as" wording is expected
        // here.
        QTest::newRow("JPEG by --format") << QStringList{"--format", "jpeg", "--output", "formats/", "a.jpg"}
                                          << "formats/joined.jpg" << QByteArray("jpeg") << QByteArray("Done.");
    }
    void writesTheFormatChosen()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, done);
        // mkpath succeeds when the folder already exists, so every row may call it.
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("formats")));
        const ProgramRun run = runJoin(arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, QFile::encodeName(path(written)) + "\n");
        QVERIFY2(run.standardError.startsWith(done), run.standardError.constData());
        QImageReader reader(path(written));
        // Makes the format come from the content, not the extension. A file saved in one format
        // under another's extension would then fail the format check.
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), format);
        // The header Qt reads must agree with the size the helper reports.
        QCOMPARE(reader.size(), PictureSizeOf(path(written)));
        // A full decode, so a file with a valid header but broken data still fails.
        QVERIFY(!reader.read().isNull());
    }

    // A join cut into pages prints each page's path, one a line, and says how many there are.
    void pagesArePrintedOneALine()
    {
        QVERIFY(QDir(m_root.path()).mkpath(QStringLiteral("pages")));
        // Three 20x10 shots stacked are 30 rows. Pages of at most 20 rows need two, and the
        // expected second page is the even half, 15 rows.
        const ProgramRun run = runJoin({"--output", "pages/", "--vertical", "--split", "20", "shot.png", "shot.png", "shot.png"});
        QCOMPARE(run.exitCode, 0);
        // Page paths come one per line on standard output, in page order, and nothing else is
        // printed there.
        QCOMPARE(run.standardOutput, QFile::encodeName(path("pages/joined-1.jpg") + "\n" + path("pages/joined-2.jpg") + "\n"));
        QVERIFY2(run.standardError.startsWith("Done. Cut into 2 pages, the first named joined-1.jpg.\n"), run.standardError.constData());
        QCOMPARE(PictureSizeOf(path("pages/joined-2.jpg")), QSize(20, 15));
    }

    // WebP and TIFF, which the program offers beside JPEG, are measured as JPEGs are: the dry run
    // plans the size the join writes, and TIFFs too wide together for JPEG are refused before
    // anything is written.
    void plansEveryOfferedType()
    {
        // 48x30 as WebP and 64x30 as TIFF; with b.jpg's 20 they make 132x30.
        QImage nebula(QSize(48, 30), QImage::Format_RGB32);
        nebula.fill(Qt::darkBlue);
        QVERIFY(nebula.save(path("nebula.webp"), "WEBP"));
        QVERIFY(nebula.scaled(64, 30).save(path("nebula.tif"), "TIFF"));
        // Five of these 15000-wide strips side by side make 75000, past what a JPEG can hold.
        QImage strip(QSize(15000, 100), QImage::Format_RGB32);
        strip.fill(Qt::white);
        QVERIFY(strip.save(path("strip.tif"), "TIFF"));
        // The guard removes the files however the function ends. A failed QVERIFY returns early
        // and would otherwise leave them in the root.
        const auto cleanUp = qScopeGuard([&] {
            for (const char* name : {"nebula.webp", "nebula.tif", "strip.tif", "offered.jpg"})
                QFile::remove(path(name));
        });
        const QStringList offered{"nebula.webp", "nebula.tif", "b.jpg"};
        const ProgramRun dryRun = runJoin(QStringList{"--dry-run"} + offered);
        QCOMPARE(dryRun.exitCode, 0);
        // The first three lines are the inputs; the fourth is the planned size.
        QCOMPARE(Lines(dryRun.standardOutput).value(3), QStringLiteral("size: 132x30"));
        QCOMPARE(runJoin(QStringList{"--output", "offered.jpg"} + offered).exitCode, 0);
        QCOMPARE(PictureSizeOf(path("offered.jpg")), QSize(132, 30));

        // Taken after offered.jpg was written, so only files written by the refused run would
        // change the listing.
        const QStringList before = EntriesOf(m_root.path());
        const ProgramRun tooWide = runJoin(QStringList(5, QStringLiteral("strip.tif")));
        // Exit 1 with the size named, and the unchanged listing shows the refusal comes before any
        // file is made.
        QCOMPARE(tooWide.exitCode, 1);
        QVERIFY2(tooWide.standardError.contains("The joined picture would be 75000 x 100 pixels"),
                 tooWide.standardError.constData());
        QCOMPARE(EntriesOf(m_root.path()), before);
    }

    // A list written on Windows: the CR before each line break ends the line with it, and the user
    // hears how the list was read.
    void listWithWindowsLineEnds()
    {
        // Each name ends in CR LF. Both names must resolve with the CR dropped, and standard error
        // must open with a notice about how the list was read.
        WriteTestFile(path("crlf.txt"), "b.jpg\r\ntree/c.jpg\r\n");
        const ProgramRun run = runJoin({"--dry-run", "--files-from", "crlf.txt"});
        QFile::remove(path("crlf.txt"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(Lines(run.standardOutput).mid(0, 3), QStringList({path("b.jpg"), path("tree/c.jpg"), "size: 30x30"}));
        QVERIFY2(run.standardError.startsWith("The list " + QFile::encodeName(path("crlf.txt"))
                                              + " ends its lines with CR and a line break"),
                 run.standardError.constData());
    }

    // A listed name that is not valid text is left out with a word and where it is, never called
    // a missing file.
    void nonTextNameIsToldNotMissing()
    {
        // The badly named file lives in its own temporary folder, away from the root, and is
        // removed by the guard.
        QTemporaryDir dir;
        // The byte 0xE9 followed by '.' is not valid UTF-8, so the name cannot be read as text.
        // The helper returns the raw bytes of its path for the list.
        const QByteArray bad = MakeEntryNamedByBytes(dir.path(), "lat\xe9.jpg");
        const auto cleanUp = qScopeGuard([&] { RemoveFolderTree(dir.path()); });
        WriteTestFile(path("list.txt"), bad + "\n");
        const ProgramRun run = runJoin({"--dry-run", "--files-from", "list.txt", "a.jpg"});
        QFile::remove(path("list.txt"));
        // The other input still joins, so the run succeeds and a.jpg heads the plan.
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(Lines(run.standardOutput).value(0), path("a.jpg"));
        const QString error = QString::fromLocal8Bit(run.standardError);
        // The message must name the folder holding the entry and must not report it as a missing
        // file.
        QVERIFY2(error.contains(QStringLiteral("1 file was left out: its name is not valid text (UTF-8). Rename it to "
                                               "add it.\n\nIn:\n")
                                + dir.path())
                     && !error.contains(QLatin1String("cannot be found")),
                 qPrintable(error));
    }

    // Each row gives the full arguments, --join included or left out on purpose, with the expected
    // exit status and a piece of standard error. Status 2 marks a usage error found in the
    // arguments; 1 marks a refusal of the input or the output.
    void badInputWritesNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown option") << QStringList{"--join", "--sideways", "a.jpg"} << 2 << "Unknown option 'sideways'";
        QTest::newRow("missing value") << QStringList{"--join", "a.jpg", "--reduce"} << 2 << "Missing value after '--reduce'";
        QTest::newRow("reduction out of range") << QStringList{"--join", "--reduce", "0", "a.jpg"} << 2 << "--reduce takes";
        QTest::newRow("quality not a number") << QStringList{"--join", "--quality", "high", "a.jpg"} << 2 << "--quality takes";
        QTest::newRow("two quality modes") << QStringList{"--join", "--quality", "50", "--smart", "a.jpg"} << 2
                                           << "cannot go together";
        QTest::newRow("-0 without a list") << QStringList{"--join", "-0", "a.jpg"} << 2 << "-0 goes with --files-from";
        QTest::newRow("unknown alignment") << QStringList{"--join", "--align", "middle", "a.jpg"} << 2 << "--align takes";
        QTest::newRow("no colour") << QStringList{"--join", "--background", "sky blue", "a.jpg"} << 2
                                   << "--background takes a colour name such as white or navy, or #rrggbb";
        QTest::newRow("short colour code") << QStringList{"--join", "--background", "#12345", "a.jpg"} << 2
                                           << "--background takes";
        QTest::newRow("spacing too wide") << QStringList{"--join", "--spacing", "1001", "a.jpg"} << 2 << "--spacing takes";
        QTest::newRow("border not a number") << QStringList{"--join", "--border", "wide", "a.jpg"} << 2 << "--border takes";
        QTest::newRow("too many columns") << QStringList{"--join", "--columns", "1001", "a.jpg"} << 2 << "--columns takes";
        QTest::newRow("longest side of none") << QStringList{"--join", "--max-side", "0", "a.jpg"} << 2 << "--max-side takes";
        QTest::newRow("longest side past JPEG") << QStringList{"--join", "--max-side", "65501", "a.jpg"} << 2
                                                << "--max-side takes";
        QTest::newRow("unknown captions") << QStringList{"--join", "--captions", "title", "a.jpg"} << 2 << "--captions takes";
        QTest::newRow("captions too small") << QStringList{"--join", "--captions", "name", "--caption-size", "5", "a.jpg"} << 2
                                            << "--caption-size takes";
        QTest::newRow("size limit in an unknown unit") << QStringList{"--join", "--max-size", "2G", "a.jpg"} << 2
                                                       << "--max-size takes";
        QTest::newRow("size limit of none") << QStringList{"--join", "--max-size", "0K", "a.jpg"} << 2 << "--max-size takes";
        // Exit 1: the options parse, but a lossless-only join cannot also keep a size limit.
        QTest::newRow("lossless only with a size limit") << QStringList{"--join", "--lossless", "only", "--max-size", "1M", "a.jpg"}
                                                         << 1 << "cannot be joined losslessly: a size limit is set";
        QTest::newRow("unknown format") << QStringList{"--join", "--format", "gif", "a.jpg"} << 2 << "--format takes jpeg, png";
        QTest::newRow("JPEG under a PNG name") << QStringList{"--join", "--format", "jpeg", "--output", "y.png", "a.jpg"} << 1
                                               << "Cannot save a JPEG picture as " + path("y.png") + ": that name says PNG.";
        QTest::newRow("a name of no format written") << QStringList{"--join", "--output", "y.gif", "a.jpg"} << 1
                                                     << "that name ends in no extension of a format Tessaline writes";
        QTest::newRow("PNG with a size limit") << QStringList{"--join", "--format", "png", "--max-size", "1M", "a.jpg"} << 1
                                               << "A PNG picture keeps every pixel";
        QTest::newRow("pages two ways") << QStringList{"--join", "--split", "100", "--pages", "2", "a.jpg"} << 2
                                        << "--split and --pages cannot go together";
        QTest::newRow("pages of no pixels") << QStringList{"--join", "--split", "0", "a.jpg"} << 2 << "--split takes";
        QTest::newRow("pages past JPEG") << QStringList{"--join", "--split", "65501", "a.jpg"} << 2 << "--split takes";
        QTest::newRow("one page") << QStringList{"--join", "--pages", "1", "a.jpg"} << 2 << "--pages takes";
        QTest::newRow("too many pages") << QStringList{"--join", "--pages", "1001", "a.jpg"} << 2 << "--pages takes";
        QTest::newRow("nothing given") << QStringList{"--join"} << 2 << "No files or folders given";
        QTest::newRow("options without --join") << QStringList{"--vertical", "a.jpg"} << 2 << "Options need --join";
        QTest::newRow("missing file") << QStringList{"--join", "a.jpg", "gone.jpg"} << 1
                                      << "These files cannot be found:\n" + path("gone.jpg");
        QTest::newRow("folder with nothing to join") << QStringList{"--join", "empty"} << 1 << "No files added.";
        QTest::newRow("existing output file") << QStringList{"--join", "--output", "b.jpg", "a.jpg"} << 1
                                              << "The file " + path("b.jpg") + " exists already.";
        QTest::newRow("output folder missing") << QStringList{"--join", "--output", "nowhere/", "a.jpg"} << 1
                                               << "Folder does not exist. Please select another folder.";
        // The program must find that it cannot write in /proc and say so before it writes
        // anything.
        QTest::newRow("unwritable folder") << QStringList{"--join", "--output", "/proc", "a.jpg"} << 1
                                           << "Cannot write in the folder /proc";
        QTest::newRow("unreadable list") << QStringList{"--join", "--files-from", "nolist"} << 1
                                         << "Cannot read the list " + path("nolist");
        QTest::newRow("-0 on a list of lines") << QStringList{"--join", "--files-from", "lines.txt", "-0"} << 1
                                               << "The list " + path("lines.txt") + " seems to be separated by line breaks: leave out -0.";
        QTest::newRow("a NUL-separated list without -0") << QStringList{"--join", "--files-from", "nuls.txt"} << 1
                                                         << "The list " + path("nuls.txt") + " seems to be separated by NULs: add -0.";
        QTest::newRow("a NUL in a list of lines") << QStringList{"--join", "--files-from", "nul-in-a-line.txt"} << 1
                                                  << "The list " + path("nul-in-a-line.txt") + " seems to be separated by NULs: add -0.";
        // /dev/zero never ends, so the -0 list hits the 64 MiB read limit rather than running
        // forever.
        QTest::newRow("a list without end") << QStringList{"--join", "--files-from", "/dev/zero", "-0"} << 1
                                            << "The list /dev/zero is longer than 64 MiB.";
        QTest::newRow("a list that fails to read") << QStringList{"--join", "--files-from", "/proc/self/mem"} << 1
                                                   << "Cannot read the list /proc/self/mem: ";
        // million.txt holds one entry past kMaxPathListEntries. The expected message names
        // 1000000.
        QTest::newRow("more than a million names") << QStringList{"--join", "--files-from", "million.txt"} << 1
                                                   << "The list " + path("million.txt") + " names more than 1000000 files.";
        // A refusal names some dozens of files, then counts the rest.
        QTest::newRow("a hundred missing files")
            << QStringList{"--join", "--files-from", "missing.txt"} << 1
            << "These files cannot be found:\n" + path("gone0.jpg") + '\n' + path("gone1.jpg") + '\n' + path("gone2.jpg");
        // A dry run is refused just as a real join is.
        QTest::newRow("dry run refused too") << QStringList{"--join", "--dry-run", "empty"} << 1 << "No files added.";
    }

    // Runs each bad input and checks three things: the status, an empty standard output, and a
    // root listing left unchanged.
    void badInputWritesNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QStringList before = EntriesOf(m_root.path());
        // RunProgram is called directly, not runJoin, because the rows carry --join themselves and
        // some leave it out on purpose.
        const ProgramRun run = RunProgram(kProgram, arguments, m_root.path(), EnvironmentWithoutDisplay());
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.standardOutput, QByteArray());
        const QString error = QString::fromLocal8Bit(run.standardError);
        QVERIFY2(error.contains(message), qPrintable(error));
        // The refusal names gone0 to gone39, then says "and 60 more" for the remaining sixty.
        if (QTest::currentDataTag() == QLatin1String("a hundred missing files"))
            QVERIFY2(error.endsWith(path("gone39.jpg") + "\nand 60 more\n"), qPrintable(error));
        // A usage error is one line and a pointer to the usage, not the usage itself.
        if (exitCode == 2)
            QVERIFY2(error.startsWith(QLatin1String("tessaline: ")) && error.endsWith(QLatin1String("\nTry 'tessaline --help'.\n"))
                         && error.count(QLatin1Char('\n')) == 2,
                     qPrintable(error));
        QCOMPARE(EntriesOf(m_root.path()), before);
    }

    // Asked to end, by SIGTERM or by its terminal closing (SIGHUP), the join stops as "Stop Joining"
    // does: nothing is left, its job folder included, and the status is not 0.
    void terminationStopsTheJoin_data()
    {
        // Both signals must lead to the same clean stop.
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    // A fake image tool marks that it has started and then sleeps, so the signal arrives while the
    // join is mid-way. The test then checks that the root and the job's temporary folder are both
    // left empty of anything new.
    void terminationStopsTheJoin()
    {
        QFETCH(int, signalNumber);
        QTemporaryDir temporaryFolder;
        QTemporaryDir toolFolder;
        const QString started = toolFolder.filePath(QStringLiteral("started"));
        // exec replaces the shell with sleep, so the tool process is the sleep itself. The file it
        // touches tells the test when the join is waiting on it.
        const QString tool = WriteTestScript(toolFolder.filePath(QStringLiteral("slow-convert")),
                                             "touch '" + QFile::encodeName(started) + "'\nexec sleep 60\n");
        QProcessEnvironment environment = EnvironmentWithoutDisplay();
        // TESSALINE_IMAGE_TOOL points the program at the fake tool. TEMP sends the job folder to a
        // folder the test can inspect.
        environment.insert(QStringLiteral("TESSALINE_IMAGE_TOOL"), tool);
        environment.insert(QStringLiteral("TEMP"), temporaryFolder.path());
        const QStringList before = EntriesOf(m_root.path());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_root.path());
        process.start(kProgram, {QStringLiteral("--join"), QStringLiteral("a.jpg"), QStringLiteral("b.jpg")});
        // Waits up to 20 seconds for the tool to start, so the signal never lands before the join
        // has begun.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(started); }, 20000));
        // The job folder must exist before the signal, so finding it empty afterwards proves it
        // was removed.
        QVERIFY(!EntriesOf(temporaryFolder.path()).isEmpty());
        ::kill(pid_t(process.processId()), signalNumber);
        QVERIFY(process.waitForFinished(20000));
        // NormalExit means the program handled the signal and ended itself. QProcess reports
        // CrashExit when a process is ended by a signal it does not handle.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QVERIFY(process.readAllStandardError().contains("Joining stopped."));
        QCOMPARE(EntriesOf(m_root.path()), before);
        QCOMPARE(EntriesOf(temporaryFolder.path()), QStringList());
    }

    void helpAndVersion()
    {
        const ProgramRun version = RunProgram(kProgram, {QStringLiteral("--version")}, m_root.path(),
                                              EnvironmentWithoutDisplay());
        QCOMPARE(version.exitCode, 0);
        // The version string joins to the literal at compile time, so the output must match the
        // build exactly.
        QCOMPARE(version.standardOutput, QByteArray("Tessaline " TESSALINE_VERSION "\n"));
        const ProgramRun help = RunProgram(kProgram, {QStringLiteral("--help")}, m_root.path(),
                                           EnvironmentWithoutDisplay());
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.standardOutput.contains("--files-from <LIST>"));
        // Named as the command, not by the path it was started from.
        QVERIFY2(help.standardOutput.startsWith("Usage: tessaline [options] FILE|FOLDER...\n"), help.standardOutput.constData());
    }

    // On a terminal the progress is one line drawn again in place: carriage return, the text, clear
    // to the line's end; the messages start on a line of their own.
    void progressOnATerminal_data()
    {
        // Each row holds the arguments after --join, the terminal width, a marker that releases
        // the held tool, and pieces of output that must appear before "Done.".
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("columns");
        // The tool is held until the terminal shows this.
        QTest::addColumn<QByteArray>("holdToolUntil");
        QTest::addColumn<QByteArrayList>("drawn");
        const QByteArray joining = "\rProcessing: joining files...";
        // --lossless never sends the join to the tool. Holding the tool until "Please wait.. 2"
        // shows makes sure the wait counter is drawn at least twice.
        QTest::newRow("each picture read, then the tool's wait counted")
            << QStringList{"--lossless", "never", "a.jpg", "b.jpg"} << 80 << QByteArray("Please wait.. 2")
            << QByteArrayList{"\rProcessing: a.jpg\033[K", "\rProcessing: b.jpg\033[K", joining + "\033[K",
                              joining + " , Please wait.. 1\033[K", joining + " , Please wait.. 2\033[K"};
        // Two copies of the photo are joined without --lossless never, so the expected output
        // holds a percentage rather than a wait count.
        QTest::newRow("a lossless join's percentage")
            << QStringList{"photo.jpg", "photo.jpg"} << 80 << QByteArray("joining files")
            << QByteArrayList{"\rProcessing: photo.jpg\033[K", joining + "\033[K", "%\033[K"};
        // At 20 columns, "Processing: " (12 characters) plus "new?lin" (7) makes 19 characters.
        // The name is cut there, with its line break shown as '?'.
        QTest::newRow("a line break in a name shown as ?, the line cut to the width, never wrapped")
            << QStringList{"--lossless", "never", "a.jpg", "new\nline.jpg"} << 20 << QByteArray("new?lin")
            << QByteArrayList{"\rProcessing: a.jpg\033[K", "\rProcessing: new?lin\033[K"};
    }

    // Runs the join on a terminal of the given width. The fake tool waits for a release file and
    // then runs convert with the same arguments.
    void progressOnATerminal()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, columns);
        QFETCH(QByteArray, holdToolUntil);
        QFETCH(QByteArrayList, drawn);
        QTemporaryDir toolFolder;
        // The tool polls for this file every 0.05 seconds and runs convert only once it exists.
        const QByteArray release = QFile::encodeName(toolFolder.filePath(QStringLiteral("release")));
        QProcessEnvironment environment = EnvironmentWithoutDisplay();
        environment.insert(QStringLiteral("TESSALINE_IMAGE_TOOL"),
                           WriteTestScript(toolFolder.filePath(QStringLiteral("held-convert")),
                                           "while [ ! -e '" + release + "' ]; do sleep 0.05; done\nexec convert \"$@\""));
        // Handed to RunOnTerminal. It creates the release file once the bytes it is given contain
        // the row's marker, so the progress has been drawn before the tool can finish.
        const auto releaseTool = [&](const QByteArray& shown) {
            if (shown.contains(holdToolUntil))
                WriteTestFile(QFile::decodeName(release), "");
        };
        const TerminalRun run = RunOnTerminal(kProgram, QStringList{"--join"} + arguments, m_root.path(), environment,
                                              columns, releaseTool);
        QCOMPARE(run.exitCode, 0);
        // Progress is everything before "Done."; a position above 0 means "Done." was found after
        // some progress.
        const qsizetype done = run.output.indexOf("Done.");
        QVERIFY2(done > 0, run.output.constData());
        const QByteArray progress = run.output.left(done);
        for (const QByteArray& line : drawn)
            QVERIFY2(progress.contains(line), progress.constData());
        // All progress is redrawn in place on one line, so the single line break comes only after
        // the last clear-to-end, which sets the messages on their own line.
        QVERIFY2(progress.endsWith("\033[K\r\n") && progress.count('\n') == 1, progress.constData());
    }

private:
    // Absolute path of a name inside the root. A name starting with a colon is handed back
    // unchanged, because Qt counts it as absolute.
    QString path(const QString& relative) const { return m_root.filePath(relative); }

    // Starts the program with --join in front of the arguments, the root as its working folder,
    // the environment from EnvironmentWithoutDisplay, and optional bytes on standard input.
    ProgramRun runJoin(const QStringList& arguments, const QByteArray& input = {})
    {
        return RunProgram(kProgram, QStringList{QStringLiteral("--join")} + arguments, m_root.path(),
                          EnvironmentWithoutDisplay(), input);
    }

    // One temporary root shared by every test and removed with the test object. Files left by one
    // test stay visible to the ones after it.
    QTemporaryDir m_root;
};

// The screenshots are drawn with a font, which takes the application of a display.
QTEST_MAIN(TestCommandLine)
#include "test_commandline.moc"
