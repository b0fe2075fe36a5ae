// C++
#include <cstdlib>
#include <optional>

// POSIX
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Local
#include "join/joinjob.h"
#include "join/joinoptions.h"
#include "common/guardedsteps.h"
#include "join/picturemeasure.h"
#include "support/enginefixtures.h"
#include "support/engineuser.h"
#include "support/joinrig.h"
#include "support/joinfakes.h"
#include "support/recordingdialogs.h"
#include "support/testpictures.h"

using namespace tessaline;

namespace {
// Writes a few bytes to the output, the last argument.
const QByteArray kTouchOutput = "for last; do :; done; echo picture > \"$last\"";
}

// Each private slot is one Qt Test case, and a slot ending in _data supplies that case's rows. All
// cases share m_pictures, so a name such as "a.jpg" at 40x30 is made once and reused by many
// tests.
class TestJoinJob : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void freeOutputName();
    void commandLineOfTheWorkedShape();
    void realJoins_data();
    void realJoins();
    void entriesAddedDuringAJobWaitForTheNext();
    void smartDetectTakesLargestEstimate();
    void smartDetectStartsEachJobAfresh();
    void everyFileNameJoins_data();
    void everyFileNameJoins();
    void failedToolIsNotSuccess_data();
    void failedToolIsNotSuccess();
    void fullTemporaryFolderIsNamed();
    void failedAppendLeavesFolderAsItWas_data();
    void failedAppendLeavesFolderAsItWas();
    void disguisedFilesAreRefused_data();
    void disguisedFilesAreRefused();
    void nonPicturesAreNamedBeforeTheToolRuns();
    void joinsBeyondSystemLimits_data();
    void joinsBeyondSystemLimits();
    void oversizedResultIsRefused_data();
    void oversizedResultIsRefused();
    void secondPressWhileRunningIsIgnored();
    void takenPrivateDefaultIsPassedBy_data();
    void takenPrivateDefaultIsPassedBy();
    void plantedConfigurationIsNeverRead_data();
    void plantedConfigurationIsNeverRead();
    void fullTemporaryFolderEndsTheJob_data();
    void fullTemporaryFolderEndsTheJob();
    void twoJobsAtOnce();
    void relativeOutputFolder();
    void eachEntryIsItsFirstPicture();
    void nonRegularEntriesAreRefused_data();
    void nonRegularEntriesAreRefused();
    void photosComeOutUpright_data();
    void photosComeOutUpright();
    void cmykAndGrayJoinInTrueColours();

private:
    // Returns the path of a JPEG of this name in the shared folder. It makes the file on the first
    // request and reuses it afterwards, so repeated calls in one test or across tests cost
    // nothing.
    QString picture(const QString& name, QSize size, int quality = 85);

    // Lives as long as the test object, so pictures outlive single tests and rows. Any joined.jpg
    // a test writes here stays too unless that test removes it.
    QTemporaryDir m_pictures;
};

QString TestJoinJob::picture(const QString& name, QSize size, int quality)
{
    const QString path = m_pictures.filePath(name);
    // First request for a name: write the JPEG at the given size and quality and return its path.
    if (!QFile::exists(path))
        return MakeJpeg(path, size, quality);
    // On reuse only the size is compared, not the quality. Two tests asking for one name at
    // different sizes fail here instead of quietly joining the wrong picture.
    if (PictureSizeOf(path) != size)
        QTest::qFail("two test pictures of one name", __FILE__, __LINE__);
    return path;
}

// Each row gives whether a picture is listed, the folder text, the output mode and the one message
// expected. In the first row "." exists, so the empty list alone causes the refusal.
void TestJoinJob::refusals_data()
{
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty list") << false << "." << int(OutputMode::ThisFolder) << "No files added.";
    QTest::newRow("missing folder") << true << "/no/such/folder" << int(OutputMode::ThisFolder)
                                    << "Folder does not exist. Please select another folder.";
    // a.jpg's own folder exists, yet the missing typed folder is still refused when the first
    // file's folder is chosen.
    QTest::newRow("missing folder, first file's folder chosen")
        << true << "/no/such/folder" << int(OutputMode::FolderOfFirstFile)
        << "Folder does not exist. Please select another folder.";
    QTest::newRow("empty folder text") << true << "" << int(OutputMode::FolderOfFirstFile)
                                       << "Folder does not exist. Please select another folder.";
}

// A refusal must show exactly one message and leave no busy state, no temporary files and no job
// in progress.
void TestJoinJob::refusals()
{
    QFETCH(bool, withFiles);
    QFETCH(QString, folder);
    QFETCH(int, mode);
    QFETCH(QString, message);
    JoinRig rig(folder);
    rig.options.outputMode = OutputMode(mode);
    if (withFiles)
        rig.files.append(picture("a.jpg", QSize(40, 30)));
    rig.run();
    QCOMPARE(rig.dialogs.messages, QStringList{message});
    QVERIFY(rig.dialogs.errors.isEmpty());
    QVERIFY(!rig.busy.isBusy());
    QVERIFY(rig.tempFiles().isEmpty());
    QVERIFY(!rig.job().inProgress());
    // A second press after a refusal is refused again rather than ignored, which shows the first
    // refusal left nothing half-started.
    rig.run();
    QCOMPARE(rig.dialogs.messages.size(), 2);
}

// Output names are tried in the order joined, joined1, joined12, joined123 and so on, each adding
// the next digit. With joined.jpg and joined1.jpg present the first free name is joined12.jpg,
// even though joined2.jpg is free.
void TestJoinJob::freeOutputName()
{
    QTemporaryDir out;
    // Opening the temporary QFile for writing creates an empty file. The file closes when the
    // temporary is destroyed at the end of the statement.
    QFile(out.filePath("joined.jpg")).open(QIODevice::WriteOnly);
    QFile(out.filePath("joined1.jpg")).open(QIODevice::WriteOnly);
    // The trailing slash must not show up as a doubled slash, because the result is compared with
    // out.filePath.
    JoinRig rig(out.path() + QStringLiteral("/"));
    // The fake tool only writes a few bytes to its last argument, so this test checks naming and
    // not picture content.
    rig.useFakeTool(kTouchOutput);
    rig.files.append(picture("a.jpg", QSize(40, 30)));
    rig.run();
    QCOMPARE(rig.lastOutputPath(), out.filePath("joined12.jpg"));
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});

    // A folder of the next name counts as taken too, and so does a link that leads nowhere.
    QDir(out.path()).mkdir("joined123.jpg");
    // joined1234.jpg points at gone.jpg, which does not exist. QFile::exists reports false for
    // such a link, so a check that only used exists would take the name.
    QVERIFY(QFile::link(out.filePath("gone.jpg"), out.filePath("joined1234.jpg")));
    rig.run();
    QCOMPARE(rig.lastOutputPath(), out.filePath("joined12345.jpg"));
    // The dangling link is left as it was, and nothing was written through it to create gone.jpg.
    QCOMPARE(QFile::symLinkTarget(out.filePath("joined1234.jpg")), out.filePath("gone.jpg"));
    QVERIFY(!QFile::exists(out.filePath("gone.jpg")));
}

// The job must pass the tool exactly this command line. With a reduction of 50%, each 40x30 input
// becomes 20x15, and side by side they give 40x15.
void TestJoinJob::commandLineOfTheWorkedShape()
{
    JoinRig rig(QStringLiteral("/"), JoinEnvironment::kDefaultToolCycleMs);
    // Horizontal, reduced to 50%, fixed quality 85, written to the first file's folder. That is
    // m_pictures, not the "/" the rig was given.
    rig.options = JoinOptions{Orientation::Horizontal, true, 50, QualityMode::Fixed, 85, OutputMode::FolderOfFirstFile, "/", {}};
    const QString a = picture("a.jpg", QSize(40, 30));
    const QString b = picture("b.jpg", QSize(40, 30));
    rig.files = QStringList{a, b};
    rig.run();
    // The plan names the tool as the dry run and the preview do; the job runs its own copy of it.
    const QString expected =
        QStringLiteral("\"%1\" -respect-parentheses "
                       "( -define jpeg:size=20x15 \"%2\" -auto-orient -resize 20x15! -profile srgb.icc "
                       "-colorspace sRGB -background white -alpha remove -strip ) "
                       "( -define jpeg:size=20x15 \"%3\" -auto-orient -resize 20x15! -profile srgb.icc "
                       "-colorspace sRGB -background white -alpha remove -strip ) "
                       "+append -type TrueColor -quality 85 \"%4\"")
            .arg(rig.environment.toolSource, a, b, m_pictures.filePath("joined.jpg"));
    // Each input has its own parenthesised group, so the resize, colour profile and alpha removal
    // apply to that input alone before +append. Every path is quoted.
    QCOMPARE(rig.commandLine(), expected);
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    // Width 20 + 20 = 40 and height 15, which confirms the reduction was applied.
    QCOMPARE(PictureSizeOf(m_pictures.filePath("joined.jpg")), QSize(40, 15));
    // The output sits in the shared folder, and later tests that write to the first file's folder
    // expect joined.jpg to be free.
    QFile::remove(m_pictures.filePath("joined.jpg"));
    // Progress: one value per file, the last 100, then the bar is reset.
    QCOMPARE(rig.progress.values, QList<double>({50, 100, 0}));
    // One "Processing" text per file, the joining text twice, then the reset text that matches the
    // bar's value of 0.
    QCOMPARE(rig.progress.texts, QStringList({"Processing: a.jpg", "Processing: b.jpg", "Processing: joining files... ",
                                              "Processing: joining files... ", "Progress Bar"}));
    QVERIFY(!rig.busy.isBusy());
    // The busy state is switched on once and off once, with no flicker in between.
    QCOMPARE(rig.busyChanges, (QList<bool>{true, false}));
    QVERIFY(rig.tempFiles().isEmpty());
}

// Inputs are 60x40, 30x20 and 60x40. Side by side gives a width of 60 + 30 + 60 = 150 and the
// height of the tallest, 40. Stacked gives 60 wide and 40 + 20 + 40 = 100 high. At 50% these
// become 75x20 and 30x50.
void TestJoinJob::realJoins_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<int>("quality");
    QTest::addColumn<QSize>("expected");
    // Inputs 60x40, 30x20 and the first again: a file listed twice is joined twice.
    QTest::newRow("side by side") << int(Orientation::Horizontal) << false << 85 << QSize(150, 40);
    QTest::newRow("stacked") << int(Orientation::Vertical) << false << 60 << QSize(60, 100);
    QTest::newRow("side by side, reduced to 50%") << int(Orientation::Horizontal) << true << 70 << QSize(75, 20);
    QTest::newRow("stacked, reduced to 50%") << int(Orientation::Vertical) << true << 95 << QSize(30, 50);
}

// Checks the real tool's result size and its stored quality, and that rig.quality() reports the
// same fixed quality.
void TestJoinJob::realJoins()
{
    QFETCH(int, orientation);
    QFETCH(bool, reduce);
    QFETCH(int, quality);
    QFETCH(QSize, expected);
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.options = JoinOptions{Orientation(orientation), reduce, 50, QualityMode::Fixed, quality, OutputMode::ThisFolder,
                             out.path(), {}};
    const QString wide = picture("wide.jpg", QSize(60, 40));
    rig.files = QStringList{wide, picture("small.jpg", QSize(30, 20)), wide};
    rig.run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QVERIFY(rig.dialogs.errors.isEmpty());
    QCOMPARE(PictureSizeOf(out.filePath("joined.jpg")), expected);
    QCOMPARE(ToolQualityOf(out.filePath("joined.jpg")), quality);
    QCOMPARE(rig.quality(), quality);
}

// The list can grow while a job pumps events (a drop, the sample button); the job joins and checks
// the entries it started with.
void TestJoinJob::entriesAddedDuringAJobWaitForTheNext()
{
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.files = QStringList{picture("first.jpg", QSize(60, 40))};
    // The zero-delay timer fires only while run() pumps events, so the nonexistent gone.jpg is
    // added mid-job. If the job re-read the list, it would fail or change the result size.
    QTimer::singleShot(0, [&] { rig.files.append(out.filePath(QStringLiteral("gone.jpg"))); });
    rig.run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    // The list keeps the late entry for the next job. The result, 60x40, holds the first picture
    // alone.
    QCOMPARE(rig.files.count(), 2);
    QCOMPARE(PictureSizeOf(out.filePath("joined.jpg")), QSize(60, 40));
}

// Smart-Detect must use the highest estimate among the inputs: written at 20, 98 and 60, the job
// must choose 98.
void TestJoinJob::smartDetectTakesLargestEstimate()
{
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.useFakeTool(kTouchOutput);
    rig.options.qualityMode = QualityMode::SmartDetect;
    // Fixed quality 30 is the value that an unreadable file sets later in this test.
    rig.options.fixedQuality = 30;
    const QString coarse = picture("coarse.jpg", QSize(400, 300), 20);
    const QString fine = picture("fine.jpg", QSize(400, 300), 98);
    const QString middle = picture("middle.jpg", QSize(400, 300), 60);
    // Smart-Detect reads the quality each picture was written with.
    const auto estimate = [written = QHash<QString, int>{{coarse, 20}, {fine, 98}, {middle, 60}}](const QString& path) {
        return written.value(path);
    };
    // The lambda is the test's own table of qualities the pictures were written with. This line
    // checks that the three are ordered as the assertions below assume.
    QVERIFY(estimate(coarse) < estimate(middle) && estimate(middle) < estimate(fine));

    rig.files = QStringList{coarse, fine, middle};
    rig.run();
    QCOMPARE(rig.quality(), estimate(fine));
    // The chosen value reaches the tool as its -quality argument.
    QVERIFY(rig.commandLine().contains(QStringLiteral(" -quality %1 ").arg(estimate(fine))));

    // A file that does not load replaces the running value with the fixed quality; later files raise it again.
    const QString text = m_pictures.filePath("notes.jpg");
    // A text file under a .jpg name, used as a file that does not load.
    QFile notes(text);
    notes.open(QIODevice::WriteOnly);
    notes.write("not a picture");
    notes.close();
    // fine (98) is followed by notes.jpg, which sets the value to 30, so the job ends at 30.
    rig.files = QStringList{fine, text};
    rig.run();
    QCOMPARE(rig.quality(), 30);
    // 98, then 30 from the text file; coarse's 20 does not raise 30; the missing file sets 30
    // again. The result is 30.
    rig.files = QStringList{fine, text, coarse, m_pictures.filePath("missing.jpg")};
    rig.run();
    QCOMPARE(rig.quality(), 30);
    // A file that does not exist is still handed to the tool. With the fake tool this does not
    // fail the job.
    QVERIFY(rig.commandLine().contains(m_pictures.filePath("missing.jpg")));
    // Text first gives 30, then middle raises it to max(30, 60) = 60.
    rig.files = QStringList{text, middle};
    rig.run();
    QCOMPARE(rig.quality(), std::max(30, estimate(middle)));
    // Files Smart-Detect cannot read cause no error dialog.
    QVERIFY(rig.dialogs.errors.isEmpty());
}

// The running maximum is reset per job: after a job at 98, a job of coarse alone must report 20,
// not 98.
void TestJoinJob::smartDetectStartsEachJobAfresh()
{
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.useFakeTool(kTouchOutput);
    rig.options.qualityMode = QualityMode::SmartDetect;
    const QString fine = picture("fine.jpg", QSize(400, 300), 98);
    const QString coarse = picture("coarse.jpg", QSize(400, 300), 20);
    rig.files = QStringList{fine};
    rig.run();
    const int fineQuality = rig.quality();
    rig.files = QStringList{coarse};
    rig.run();
    QVERIFY(rig.quality() < fineQuality);
    QCOMPARE(rig.quality(), 20);
}

// Folder and file names carrying quotes, shell substitutions, brackets, wildcards, a leading dash,
// non-ASCII text, percent signs, and an @ or format prefix. Each must reach the tool as a literal
// path.
void TestJoinJob::everyFileNameJoins_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("spaces") << "my photos" << "a b.jpg";
    QTest::newRow("double quotes") << "say \"cheese\"" << "\"q\".jpg";
    QTest::newRow("dollar") << "$HOME" << "$(touch x).jpg";
    QTest::newRow("subimage brackets") << "set [2]" << "photo[1].jpg";
    QTest::newRow("wildcards") << "a*b" << "p?*.jpg";
    QTest::newRow("leading dash") << "-x" << "-resize.jpg";
    QTest::newRow("non-ASCII") << "Grüße 日本" << "fête.jpg";
    QTest::newRow("percent folder") << "100%d %s" << "a%d.jpg";
    QTest::newRow("at sign and prefix") << "png:x" << "@list.jpg";
}

// Each name must join exactly the file it names: two 30x20 pictures side by side give 60x20.
void TestJoinJob::everyFileNameJoins()
{
    QFETCH(QString, folderName);
    QFETCH(QString, fileName);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkdir(folderName));
    const QString folder = root.filePath(folderName);
    const QString first = MakeJpeg(folder + QLatin1Char('/') + fileName, QSize(30, 20));
    // Decoys that a misread name would pick up instead.
    MakeJpeg(folder + QStringLiteral("/photo.jpg"), QSize(7, 7));
    MakeJpeg(folder + QStringLiteral("/pab.jpg"), QSize(7, 7));
    JoinRig rig(folder);
    rig.options.outputMode = OutputMode::FolderOfFirstFile;
    rig.files = QStringList{first, picture("second.jpg", QSize(30, 20))};
    rig.run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QCOMPARE(rig.lastOutputPath(), folder + QStringLiteral("/joined.jpg"));
    QCOMPARE(PictureSizeOf(rig.lastOutputPath()), QSize(60, 20));
    // The named input, the two decoys and joined.jpg, with nothing else written beside them.
    QCOMPARE(EntriesOf(folder).size(), 4);
    // The "$(touch x)" in a name must not have been run: no file x appears in the root.
    QVERIFY(!QFile::exists(root.filePath("x")));
}

// Each row gives the fake tool's script and the reason that must follow "The pictures could not be
// joined." The tool's error output comes after a blank line.
void TestJoinJob::failedToolIsNotSuccess_data()
{
    QTest::addColumn<QByteArray>("tool");
    QTest::addColumn<QString>("reason");
    QTest::newRow("non-zero exit") << QByteArray("echo 'convert: unable to open image' >&2; exit 1")
                                   << "The image tool ended with exit code 1.\r\n\r\nconvert: unable to open image";
    QTest::newRow("crash") << QByteArray("kill -SEGV $$") << "The image tool crashed.";
    QTest::newRow("no output written") << QByteArray("exit 0") << "The image tool wrote no picture.";
    // A tool file that is no program: the start fails with "Exec format error".
    QTest::newRow("launch failure") << QByteArray("not a program") << "The image tool could not be started (error 0x80040008)";
    // Without a tool to copy the job ends before anything runs.
    QTest::newRow("tool source missing") << QByteArray() << "Cannot read /no/such/tool: No such file or directory";
}

// A missing tool source, a tool file that cannot start, and a fake tool script cover the three
// ways of setting up the tool.
void TestJoinJob::failedToolIsNotSuccess()
{
    QFETCH(QByteArray, tool);
    QFETCH(QString, reason);
    QTemporaryDir out;
    JoinRig rig(out.path());
    if (tool.isEmpty())
        rig.environment.toolSource = QStringLiteral("/no/such/tool");
    else if (QTest::currentDataTag() == QLatin1String("launch failure"))
        rig.environment.toolSource = WriteTestFile(rig.fakeFolder.filePath("not-a-program"), tool);
    else
        rig.useFakeTool(tool);
    rig.files = QStringList{picture("a.jpg", QSize(40, 30))};
    rig.run();
    // Only the missing tool source also raises an error dialog. Every case shows exactly one
    // message.
    QCOMPARE(rig.dialogs.errors.size(), tool.isEmpty() ? 1 : 0);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY2(rig.dialogs.messages[0].startsWith("The pictures could not be joined. " + reason),
             qPrintable(rig.dialogs.messages[0]));
    QVERIFY(rig.tempFiles().isEmpty());
    QVERIFY(!rig.busy.isBusy());
    // After a failure the bar is back at 0 with its reset text, as after success.
    QCOMPARE(rig.progress.value(), 0);
    QCOMPARE(rig.progress.text(), QStringLiteral("Progress Bar"));
    QVERIFY(!rig.job().inProgress());
    // Nothing, not even a partial picture, is left in the output folder.
    QCOMPARE(EntriesOf(out.path()), QStringList());
}

// The tool writes the picture in the job's temporary folder: when that folder is full, the message
// names it, not the output folder, which may have room.
void TestJoinJob::fullTemporaryFolderIsNamed()
{
    QTemporaryDir out;
    JoinRig rig(out.path());
    // The script reports a disk error and quotes its last argument the way the tool does. The job
    // must pass that quoted path on as the tool gave it.
    rig.useFakeTool("for last; do :; done; "
                    "echo \"convert: Output file write error --- out of disk space? \\`$last'\" >&2; exit 1");
    rig.files = QStringList{picture("a.jpg", QSize(40, 30))};
    rig.run();
    QCOMPARE(rig.dialogs.messages.size(), 1);
    const QString message = rig.dialogs.messages[0];
    // The quoted path lies inside the job's temporary folder, and the output folder is not named
    // anywhere in the message.
    QVERIFY2(message.contains("out of disk space? `" + rig.temp.path() + '/'), qPrintable(message));
    QVERIFY2(!message.contains(out.path()), qPrintable(message));
}

// An empty script means the real tool is used on a truncated input. The fake script writes
// numbered pieces beside its output name and then fails.
void TestJoinJob::failedAppendLeavesFolderAsItWas_data()
{
    QTest::addColumn<QByteArray>("fakeTool");
    // The real tool joins what it can read and writes that, yet fails.
    QTest::newRow("input cut short") << QByteArray();
    // When the append itself fails the tool writes each input as a numbered piece.
    QTest::newRow("append fails") << QByteArray("for last; do :; done; base=\"${last%.jpg}\"; "
                                                ": > \"$base-0.jpg\"; : > \"$base-1.jpg\"; : > \"$base-2.jpg\"; "
                                                "echo 'convert: width or height exceeds limit' >&2; exit 1");
}

// After a failed join the output folder must hold exactly what it held before. The user's
// piece-like files, the dangling joined.jpg link and broken.jpg itself must all be untouched.
void TestJoinJob::failedAppendLeavesFolderAsItWas()
{
    QFETCH(QByteArray, fakeTool);
    QTemporaryDir out;
    const QString folder = out.path();
    // Files of the user's that look like pieces, and a dangling link of the output's name, stay
    // where they are and as they are.
    WriteTestFile(out.filePath("joined-0.jpg"), "the user's own");
    // An empty user file named like a piece, with a number beyond the three pieces the fake script
    // writes.
    QFile(out.filePath("joined-7.jpg")).open(QIODevice::WriteOnly);
    QFile(out.filePath("joined-x.jpg")).open(QIODevice::WriteOnly);
    // A dangling link on the output name: it must stay a link to gone.jpg and must not be written
    // through.
    QVERIFY(QFile::link(out.filePath("gone.jpg"), out.filePath("joined.jpg")));
    const QString broken = out.filePath("broken.jpg");
    QFile file(broken);
    file.open(QIODevice::WriteOnly);
    file.write("\xff\xd8\xff\xe0 this is where the picture stops");
    file.close();
    // The snapshot is taken after every planted file exists, so a leftover piece or a removed user
    // file shows up as a difference.
    const QStringList before = EntriesOf(folder);
    JoinRig rig(folder);
    if (!fakeTool.isEmpty())
        rig.useFakeTool(fakeTool);
    rig.files = QStringList{picture("a.jpg", QSize(40, 30)), picture("b.jpg", QSize(40, 30)), broken};
    rig.run();
    QVERIFY(rig.dialogs.messages[0].startsWith("The pictures could not be joined."));
    QCOMPARE(EntriesOf(folder), before);
    // joined-0.jpg has the same name as the first piece the fake script could produce, so its
    // content is checked byte for byte.
    QFile own(out.filePath("joined-0.jpg"));
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), QByteArray("the user's own"));
    QCOMPARE(QFile::symLinkTarget(out.filePath("joined.jpg")), out.filePath("gone.jpg"));
    QVERIFY(rig.tempFiles().isEmpty());
}

// Files under picture names whose content is another format: SVG, MVG drawing commands, an MSL
// script that names a system file, plain text and PostScript. Each must fail the join.
void TestJoinJob::disguisedFilesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("SVG") << "d.jpg" << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                                                  "<rect width=\"40\" height=\"30\" fill=\"red\"/></svg>");
    QTest::newRow("MVG") << "d.jpg" << QByteArray("push graphic-context\nviewbox 0 0 40 30\nfill red\nrectangle 0,0 40,30\n"
                                                  "pop graphic-context\n");
    // If this script were run, it would read another file; the join must fail instead.
    QTest::newRow("MSL") << "d.jpg" << QByteArray("<?xml version=\"1.0\"?><image><read filename=\"/etc/passwd\"/></image>");
    QTest::newRow("text") << "d.jpg" << QByteArray("hello\nworld\n");
    QTest::newRow("PostScript") << "d.jpg" << QByteArray("%!PS\nnewpath 0 0 moveto 40 30 lineto stroke showpage\n");
    // A name the tool would read as a pattern must not make it read the content as arguments.
    QTest::newRow("arguments in a pattern-like name") << "v[1].jpg" << QByteArray("-write INJECTED.jpg");
}

// The disguised file sits in the output folder itself, so anything the tool wrote there would show
// in the listing.
void TestJoinJob::disguisedFilesAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir out;
    const QString disguised = out.filePath(name);
    QFile file(disguised);
    file.open(QIODevice::WriteOnly);
    // INJECTED becomes an absolute path inside out. If the content were taken as arguments, a file
    // would appear there and the listing check would fail.
    file.write(content.replace("INJECTED", QFile::encodeName(out.filePath("INJECTED"))));
    file.close();
    JoinRig rig(out.path());
    rig.files = QStringList{picture("a.jpg", QSize(40, 30)), disguised};
    rig.run();
    const QString message = rig.dialogs.messages[0];
    QVERIFY2(message.startsWith("The pictures could not be joined."), qPrintable(message));
    // The tool's messages name the user's files, not the links it was handed.
    QVERIFY2(!message.contains(rig.temp.path()), qPrintable(message));
    // Only the disguised file remains: no joined.jpg and no injected file.
    QCOMPARE(EntriesOf(out.path()), QStringList{name});
    QVERIFY(rig.tempFiles().isEmpty());
}

// A camera folder dropped whole brings its notes, thumbnail cache and sidecar files: the job names
// every one of them before the tool runs, and writes nothing.
void TestJoinJob::nonPicturesAreNamedBeforeTheToolRuns()
{
    QTemporaryDir camera, out;
    // Writes the bytes into the camera folder and returns the file's full path.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(camera.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    const QString notes = write("notes.txt", "Beach, 3 July\n");
    // A 512-byte file: 8 leading bytes followed by 504 zero bytes.
    const QString thumbs = write("Thumbs.db", QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + QByteArray(504, '\0'));
    const QString sidecar = write("IMG_0002.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta>\n");
    // An empty file under a JPEG name counts as not a picture.
    const QString empty = write("IMG_0003.jpg", "");
    const QString photo = MakeJpeg(camera.filePath("IMG_0001.jpg"), QSize(40, 30));
    JoinRig rig(out.path());
    const QString ran = out.filePath("tool ran");
    // The fake tool only creates "tool ran" in the output folder, so an empty listing there proves
    // the tool never started.
    rig.useFakeTool("touch '" + QFile::encodeName(ran) + "'\n");
    // The photo and notes.txt are listed twice. The message must name each non-picture once, in
    // first-seen order, and must not name the photo.
    rig.files = QStringList{photo, notes, thumbs, photo, sidecar, empty, notes};

    // run() returns an optional outcome. Here it must be present and Refused, carrying the text
    // the dialog showed.
    const std::optional<JoinOutcome> outcome = rig.run();

    QVERIFY(outcome);
    QCOMPARE(outcome->status, JoinOutcome::Status::Refused);
    const QStringList notPictures{notes, thumbs, sidecar, empty};
    QCOMPARE(outcome->message,
             "The pictures could not be joined. These files are not pictures:\r\n" + notPictures.join("\r\n"));
    QCOMPARE(rig.dialogs.messages, QStringList{outcome->message});
    QCOMPARE(EntriesOf(out.path()), QStringList());
    QVERIFY(rig.tempFiles().isEmpty());
}

// Five 4000-pixel strips along the join axis give 5 x 4000 = 20000 pixels, with 8 pixels across.
void TestJoinJob::joinsBeyondSystemLimits_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("side by side") << int(Orientation::Horizontal) << QSize(20000, 8);
    QTest::newRow("stacked") << int(Orientation::Vertical) << QSize(8, 20000);
}

// The system's own configuration stops at 16 000 pixels a side.
void TestJoinJob::joinsBeyondSystemLimits()
{
    QFETCH(int, orientation);
    QFETCH(QSize, expected);
    QTemporaryDir out;
    JoinRig rig(out.path());
    const bool stacked = Orientation(orientation) == Orientation::Vertical;
    const QString strip = picture(stacked ? "tall4000.jpg" : "wide4000.jpg", stacked ? QSize(8, 4000) : QSize(4000, 8));
    rig.options.orientation = Orientation(orientation);
    // QStringList(5, strip) lists the same file five times, and each copy is joined.
    rig.files = QStringList(5, strip);
    rig.run();
    // 20000 is above the 16 000 limit of the system configuration, so the join must not be run
    // under that configuration.
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QCOMPARE(PictureSizeOf(out.filePath("joined.jpg")), expected);
}

// Two 33000-pixel strips give 66000 > 65500 and are refused. At 50% they become 2 x 16500 = 33000,
// which is under the limit and joins.
void TestJoinJob::oversizedResultIsRefused_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("reduce");
    QTest::addColumn<bool>("refused");
    QTest::newRow("side by side over the limit") << int(Orientation::Horizontal) << false << true;
    QTest::newRow("stacked over the limit") << int(Orientation::Vertical) << false << true;
    QTest::newRow("reduced under the limit") << int(Orientation::Horizontal) << true << false;
}

void TestJoinJob::oversizedResultIsRefused()
{
    QFETCH(int, orientation);
    QFETCH(bool, reduce);
    QFETCH(bool, refused);
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.useFakeTool(kTouchOutput);
    const bool stacked = Orientation(orientation) == Orientation::Vertical;
    // Only the size has to be measured, and the fake tool stands in for the join, so even the
    // reduced row does not build a huge picture.
    const QString strip = picture(stacked ? "strip-tall.jpg" : "strip-wide.jpg", stacked ? QSize(8, 33000) : QSize(33000, 8));
    rig.options.orientation = Orientation(orientation);
    rig.options.reduce = reduce;
    rig.options.reducePercent = 50;
    rig.files = QStringList{strip, strip};
    rig.run();
    QCOMPARE(rig.dialogs.messages.size(), 1);
    if (refused) {
        // The refusal states the limit, and no output file is left.
        QVERIFY2(rig.dialogs.messages[0].contains("at most 65500 pixels"), qPrintable(rig.dialogs.messages[0]));
        QCOMPARE(EntriesOf(out.path()), QStringList());
    } else {
        QCOMPARE(rig.dialogs.messages[0], QStringLiteral("Done."));
    }
    QVERIFY(rig.tempFiles().isEmpty());
}

// A second press during a running job must start nothing and show nothing. It must return at once,
// because the first job only finishes after it.
void TestJoinJob::secondPressWhileRunningIsIgnored()
{
    QTemporaryDir out;
    JoinRig rig(out.path());
    // The tool waits until the test has pressed again from inside the wait.
    const QString pressed = rig.fakeFolder.filePath("pressed");
    // The first job's tool waits until the file "pressed" exists, then writes its output.
    rig.useFakeTool(QStringLiteral("while [ ! -e '%1' ]; do sleep 0.01; done; ").arg(pressed).toUtf8() + kTouchOutput);
    rig.files = QStringList{picture("a.jpg", QSize(40, 30))};
    // Runs inside the first job's wait. If run() blocked here, "pressed" would never be created
    // and both jobs would hang.
    QTimer::singleShot(0, this, [&] {
        QVERIFY(rig.job().inProgress());
        rig.run();
        QFile(pressed).open(QIODevice::WriteOnly);
    });
    rig.run();
    // One "Done." only: the second press added no message of its own.
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QVERIFY(QFile::exists(pressed));
}

// The other user may own the per-user folder's name as a folder, as a link to a folder elsewhere,
// or as a folder anyone may write to.
void TestJoinJob::takenPrivateDefaultIsPassedBy_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("another user's folder") << "other owner";
    QTest::newRow("another user's link to a folder") << "symlink";
    QTest::newRow("another user's folder open to all") << "mode 777";
}

// Another user got to the per-user folder's name in the shared temporary folder first: the join
// still works, in a folder of its own beside theirs, and theirs is neither used nor changed.
void TestJoinJob::takenPrivateDefaultIsPassedBy()
{
    QFETCH(QString, planted);
    const EngineTestUser user = UnprivilegedEngineUser();
    QTemporaryDir system, out;
    // Mode 01777 makes the folder writable by everyone with the sticky bit set, like the system's
    // shared temporary folder.
    QVERIFY(::chmod(QFile::encodeName(system.path()).constData(), 01777) == 0);
    // The per-user folder name inside the shared folder, which the rig is then told is private.
    const QString ours = PrivateTemporaryFolder(system.path());
    const QString marker = system.filePath("planted-tool-ran");
    // Runs as another user, so what is planted here is owned by that user and not by the one
    // running the job.
    const QString outcome = RunAsEngineUser(user, [&] {
        if (planted == "symlink") {
            QDir(system.path()).mkdir("elsewhere");
            // An empty string means success. Any other text is reported by the check below.
            return QFile::link(system.filePath("elsewhere"), ours) ? QString() : QStringLiteral("no link");
        }
        // The planted folder holds a convert script. If the job ran it, it would create the
        // marker.
        QDir().mkpath(ours);
        WriteTestScript(ours + "/convert", "touch '" + QFile::encodeName(marker) + "'");
        ::chmod(QFile::encodeName(ours).constData(), planted == "mode 777" ? 0777 : 0755);
        return QString();
    });
    QVERIFY2(outcome.isEmpty(), qPrintable(outcome));
    // Snapshots of the shared folder and of the other user's folder. The job must change neither.
    const QStringList systemBefore = EntriesOf(system.path());
    const QStringList theirsBefore = EntriesOf(ours);

    JoinRig rig(out.path());
    // The rig is told that the taken name is its private folder, so the job itself must notice the
    // folder is not its own.
    rig.environment.temporaryFolder = ours;
    rig.environment.temporaryFolderIsPrivate = true;
    rig.files = QStringList{picture("a.jpg", QSize(40, 30))};
    rig.run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QVERIFY(rig.dialogs.errors.isEmpty());
    // The join still succeeds and writes only joined.jpg.
    QCOMPARE(EntriesOf(out.path()), QStringList{"joined.jpg"});
    QCOMPARE(EntriesOf(system.path()), systemBefore);
    QCOMPARE(EntriesOf(ours), theirsBefore);
    QVERIFY(!QFile::exists(marker));
}

// Each row plants configuration that allows everything in a place the tool might search: a shared
// temporary folder, XDG_CONFIG_HOME, HOME, or a temporary path containing a colon.
void TestJoinJob::plantedConfigurationIsNeverRead_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("shared sticky TEMP, planted by another user") << "temp";
    QTest::newRow("the user's own XDG_CONFIG_HOME") << "xdg";
    QTest::newRow("the user's own home") << "home";
    // ":" separates the folders of the tool's configuration path.
    QTest::newRow("colon in TEMP") << "colon";
}

// A PPM picture is a format our configuration refuses and the system's allows: it joins only when
// our configuration is not in effect.
void TestJoinJob::plantedConfigurationIsNeverRead()
{
    QFETCH(QString, where);
    QTemporaryDir root, out, inputs;
    // Grants read and write to every coder and delegate pattern. Under this policy the PPM input
    // below would join.
    const QByteArray allowAll = "<policymap><policy domain=\"coder\" rights=\"read|write\" pattern=\"*\"/>"
                                "<policy domain=\"delegate\" rights=\"read|write\" pattern=\"*\"/></policymap>";
    // A minimal environment; every other variable the job sees comes from this row.
    QProcessEnvironment variables;
    variables.insert("PATH", "/usr/bin:/bin");
    QString temp = root.filePath("shared");
    QDir().mkpath(temp);
    const QString marker = root.filePath("planted-tool-ran");
    // Policy and other configuration files are written into TEMP and two subfolders the tool may
    // read, together with a convert script that would create the marker. They are then handed to
    // another user.
    if (where == "temp") {
        QVERIFY(::chmod(QFile::encodeName(temp).constData(), 01777) == 0);
        for (const QString& folder : {temp, temp + "/.config/ImageMagick", temp + "/.magick"}) {
            QDir().mkpath(folder);
            for (const char* name : {"policy.xml", "coder.xml", "magic.xml", "log.xml", "delegates.xml"})
                WriteTestFile(folder + "/" + name, allowAll);
        }
        WriteTestScript(temp + "/convert", "touch '" + QFile::encodeName(marker) + "'");
        const EngineTestUser other = UnprivilegedEngineUser();
        // Only these paths change owner; the files in TEMP other than policy.xml stay with the
        // user running the test.
        QProcess::execute("chown", {"-R", QStringLiteral("%1:%2").arg(other.uid).arg(other.gid), temp + "/.config",
                                    temp + "/.magick", temp + "/convert", temp + "/policy.xml"});
    } else if (where == "xdg" || where == "home") {
        // The user's own configuration folder, reached through XDG_CONFIG_HOME directly or through
        // HOME's .config.
        const QString own = root.filePath("own");
        QDir().mkpath(own + (where == "xdg" ? "/ImageMagick" : "/.config/ImageMagick"));
        WriteTestFile(own + (where == "xdg" ? "/ImageMagick" : "/.config/ImageMagick") + "/policy.xml", allowAll);
        variables.insert(where == "xdg" ? "XDG_CONFIG_HOME" : "HOME", own);
    } else {
        // A TEMP path containing a colon, which a path list could split in two.
        temp = root.filePath("a:b");
        QDir().mkpath(temp);
    }
    variables.insert("TEMP", temp);
    const QStringList tempBefore = EntriesOf(temp);
    // A 2x1 plain-text PPM saved under a .jpg name.
    const QString ppm = WriteTestFile(inputs.filePath("d.jpg"), "P3\n2 1\n255\n255 0 0 0 0 255\n");

    JoinRig rig(out.path());
    // The environment is built from the row's variables, as the job would build it from the real
    // process environment.
    rig.environment = JoinEnvironment::FromVariables(variables);
    rig.environment.toolCycleMs = 0;
    rig.files = QStringList{picture("a.jpg", QSize(40, 30)), ppm};
    rig.run();
    // The PPM is refused, so none of the planted or user configuration was in effect.
    QVERIFY2(rig.dialogs.messages[0].startsWith("The pictures could not be joined."), qPrintable(rig.dialogs.messages[0]));
    QCOMPARE(EntriesOf(out.path()), QStringList());
    QVERIFY(!QFile::exists(marker));
    // The job adds nothing to TEMP and leaves nothing in it.
    QCOMPARE(EntriesOf(temp), tempBefore);
    // The planted policy is still there and unchanged, so the job neither read it into use nor
    // replaced it.
    if (where == "temp") {
        QFile plantedPolicy(temp + "/policy.xml");
        QVERIFY(plantedPolicy.open(QIODevice::ReadOnly));
        QCOMPARE(plantedPolicy.readAll(), allowAll);
    }

    // Real pictures still join there.
    rig.files = QStringList{picture("a.jpg", QSize(40, 30))};
    rig.run();
    QCOMPARE(rig.dialogs.messages.last(), QStringLiteral("Done."));
    // After a successful join TEMP is also left as it was.
    QCOMPARE(EntriesOf(temp), tempBefore);
}

// With 0 KiB free, writing the tool copy "convert" fails. With 16 KiB free the tool fits and the
// next file, delegates.xml, fails instead.
void TestJoinJob::fullTemporaryFolderEndsTheJob_data()
{
    QTest::addColumn<int>("freeKiB");
    QTest::addColumn<QString>("failingFile");
    QTest::newRow("no room for the tool") << 0 << "convert";
    QTest::newRow("room for the tool only") << 16 << "delegates.xml";
}

void TestJoinJob::fullTemporaryFolderEndsTheJob()
{
    QFETCH(int, freeKiB);
    QFETCH(QString, failingFile);
    SmallFileSystem full(64, 64 - freeKiB);
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.environment.temporaryFolder = full.path();
    rig.files = QStringList{picture("a.jpg", QSize(40, 30))};
    rig.run();
    // A write failure shows one error dialog and one message, and the tool never runs.
    QCOMPARE(rig.dialogs.errors.size(), 1);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    // The job's own folder is "tessaline-" plus six letters or digits under the temporary folder.
    // The message names the file that could not be written and the system's reason.
    const QRegularExpression message(QRegularExpression::anchoredPattern(
        QRegularExpression::escape("The pictures could not be joined. Cannot write " + full.path() + "/tessaline-")
        + "[A-Za-z0-9]{6}" + QRegularExpression::escape("/" + failingFile + ": No space left on device")));
    QVERIFY2(message.match(rig.dialogs.messages[0]).hasMatch(), qPrintable(rig.dialogs.messages[0]));
    QCOMPARE(EntriesOf(out.path()), QStringList());
    // The half-built job folder is removed, so only the filler remains.
    QCOMPARE(EntriesOf(full.path()), QStringList{"filler"});
    QVERIFY(!rig.busy.isBusy());
}

// The second job starts while the first waits for its tool, in the same temporary folder and for
// the same output folder: each has its own tool files, and neither takes the other's name.
void TestJoinJob::twoJobsAtOnce()
{
    QTemporaryDir out;
    JoinRig first(out.path());
    JoinRig second(out.path());
    // Both jobs use one temporary folder, so each job's tool files must be kept apart.
    second.environment.temporaryFolder = first.temp.path();
    const QString released = first.fakeFolder.filePath("released");
    // The first job's tool waits for "released" before writing.
    first.useFakeTool(QStringLiteral("while [ ! -e '%1' ]; do sleep 0.01; done; ").arg(released).toUtf8() + kTouchOutput);
    first.files = QStringList({picture("a.jpg", QSize(40, 30))});
    second.files = QStringList({picture("a.jpg", QSize(40, 30)), picture("b.jpg", QSize(40, 30))});
    // The second job runs to the end during the first job's wait, then releases the first.
    QTimer::singleShot(0, this, [&] {
        second.run();
        QFile(released).open(QIODevice::WriteOnly);
    });
    first.run();
    QCOMPARE(second.dialogs.messages, QStringList{"Done."});
    QCOMPARE(first.dialogs.messages, QStringList{"Done."});
    // Both chose joined.jpg; the second to finish moved to the next free name.
    QCOMPARE(second.lastOutputPath(), out.filePath("joined.jpg"));
    QCOMPARE(first.lastOutputPath(), out.filePath("joined1.jpg"));
    // 80x30 is the second job's two 40x30 pictures, so joined.jpg is its output and not the first
    // job's.
    QCOMPARE(PictureSizeOf(out.filePath("joined.jpg")), QSize(80, 30));
    QCOMPARE(EntriesOf(out.path()), QStringList({"joined.jpg", "joined1.jpg"}));
    // The shared temporary folder has no leftovers after both jobs.
    QCOMPARE(first.tempFiles(), QStringList());
}

// A folder typed as "png:o" is relative to the working folder, and the tool would read "png:" as a
// format and write o/joined.jpg, another folder's file.
void TestJoinJob::relativeOutputFolder()
{
    QTemporaryDir root;
    QDir(root.path()).mkdir("png:o");
    QDir(root.path()).mkdir("o");
    // The file that would be overwritten if "png:o" were read as a format prefix.
    WriteTestFile(root.filePath("o/joined.jpg"), "the user's own");
    // The working folder is restored before any comparison, so a failing check cannot leave later
    // tests in root.
    const QString before = QDir::currentPath();
    QDir::setCurrent(root.path());
    JoinRig rig(QStringLiteral("png:o"));
    rig.files = QStringList{picture("a.jpg", QSize(40, 30))};
    rig.run();
    QDir::setCurrent(before);
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QCOMPARE(rig.lastOutputPath(), root.filePath("png:o/joined.jpg"));
    // The tool is given the output as an absolute path, so no argument starts with "png:".
    QVERIFY(rig.commandLine().endsWith("\"" + root.filePath("png:o/joined.jpg") + "\""));
    QCOMPARE(PictureSizeOf(root.filePath("png:o/joined.jpg")), QSize(40, 30));
    QFile own(root.filePath("o/joined.jpg"));
    QVERIFY(own.open(QIODevice::ReadOnly));
    // The other folder's file keeps its content.
    QCOMPARE(own.readAll(), QByteArray("the user's own"));
}

void TestJoinJob::eachEntryIsItsFirstPicture()
{
    QTemporaryDir out, inputs;
    // Three frames of 30x30 in a GIF under a JPEG name.
    const QString animated = inputs.filePath("anim.jpg");
    // The tool itself writes three 30x30 frames, red, blue and green, as a GIF under a .jpg name.
    // An exit code of 0 is required.
    QCOMPARE(QProcess::execute(JoinEnvironment().toolSource,
                               {"-size", "30x30", "xc:red", "xc:blue", "xc:green", "gif:" + animated}),
             0);
    JoinRig rig(out.path());
    rig.files = QStringList{animated, animated};
    rig.run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    // Two entries give 2 x 30 = 60 wide, so each entry adds one frame and not three.
    QCOMPARE(PictureSizeOf(out.filePath("joined.jpg")), QSize(60, 30));
    // The second copy's quarter is red, the first frame's colour, not blue or green.
    QCOMPARE(QuarterColour(out.filePath("joined.jpg"), QRect(30, 0, 30, 30), 3).red() > 200, true);
}

// A named pipe, a character device and a folder, each standing where a picture is listed.
void TestJoinJob::nonRegularEntriesAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("device") << "device";
    QTest::newRow("folder") << "folder";
}

// A named pipe would block the job for good when it is opened for measuring.
void TestJoinJob::nonRegularEntriesAreRefused()
{
    QFETCH(QString, kind);
    QTemporaryDir out, inputs;
    QString entry = inputs.filePath("entry.jpg");
    // A named pipe with read and write for the owner only. Opening it for reading would wait for a
    // writer that never comes.
    if (kind == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(entry).constData(), 0600) == 0);
    else if (kind == "device")
        entry = QStringLiteral("/dev/zero");
    else
        QDir(inputs.path()).mkdir("entry.jpg");
    JoinRig rig(out.path());
    // Smart-Detect is on as well, and the entry must still be refused before any per-file
    // processing.
    rig.options.qualityMode = QualityMode::SmartDetect;
    rig.files = QStringList{picture("a.jpg", QSize(40, 30)), entry};
    rig.run();
    // The entry is named by its path, and the valid a.jpg beside it does not let the join go
    // ahead.
    QCOMPARE(rig.dialogs.messages,
             QStringList{"The pictures could not be joined. These entries are not files that can be read as pictures:\r\n" + entry});
    QVERIFY(rig.dialogs.errors.isEmpty());
    // No progress text at all: the refusal came before the first picture was processed.
    QVERIFY(rig.progress.texts.isEmpty());
    QVERIFY(!rig.busy.isBusy());
    QCOMPARE(EntriesOf(out.path()), QStringList());
    QCOMPARE(rig.tempFiles(), QStringList());
}

// Each row gives the orientation tag, the size once the photo is turned upright, and the index of
// the quarter that must be red. Tags 6 and 8 swap 40x20 into 20x40.
void TestJoinJob::photosComeOutUpright_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("uprightSize");
    QTest::addColumn<int>("redQuarter");
    // Stored 40x20 with the red quarter top left; the tag says how to turn it for viewing.
    QTest::newRow("1: as stored") << 1 << QSize(40, 20) << 0;
    QTest::newRow("3: upside down") << 3 << QSize(40, 20) << 3;
    QTest::newRow("6: turned right") << 6 << QSize(20, 40) << 1;
    QTest::newRow("8: turned left") << 8 << QSize(20, 40) << 2;
}

void TestJoinJob::photosComeOutUpright()
{
    QFETCH(int, orientation);
    QFETCH(QSize, uprightSize);
    QFETCH(int, redQuarter);
    QTemporaryDir out, inputs;
    // The same 40x20 stored picture under each tag, plus one untagged picture to put above it.
    const QString photo = MakeOrientedJpeg(inputs.filePath("phone.jpg"), QSize(40, 20), orientation);
    const QString plain = MakeOrientedJpeg(inputs.filePath("plain.jpg"), QSize(40, 20), 1);
    JoinRig rig(out.path());
    rig.options.orientation = Orientation::Vertical;
    // The oriented photo second, so the result cannot simply carry its tag.
    rig.files = QStringList{plain, photo};
    rig.run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    const QString joined = out.filePath("joined.jpg");
    // Stacked, the width stays 40 and the height is 20 plus the upright height: 40 for tags 1 and
    // 3, 60 for tags 6 and 8.
    QCOMPARE(PictureSizeOf(joined), QSize(40, 20 + uprightSize.height()));
    // The result carries no orientation tag, so a viewer does not turn the already turned picture
    // again.
    QCOMPARE(QImageReader(joined).transformation(), QImageIOHandler::TransformationNone);
    // The photo's region starts below the 20-pixel plain picture and has its upright size.
    const QRect photoPart(0, 20, uprightSize.width(), uprightSize.height());
    // Exactly one quarter, the row's, is red. Any other turn would move the red elsewhere.
    for (int quarter = 0; quarter < 4; ++quarter) {
        const QColor colour = QuarterColour(joined, photoPart, quarter);
        QVERIFY2((colour.red() > 200) == (quarter == redQuarter), qPrintable(QStringLiteral("quarter %1").arg(quarter)));
    }
}

// CMYK pictures joined as they were stored come out with inverted colours.
void TestJoinJob::cmykAndGrayJoinInTrueColours()
{
    QTemporaryDir out, inputs;
    // A CMYK JPEG of 40x30 filled red, next to an 8-bit gray picture filled with 128.
    const QString cmyk = MakeCmykJpeg(inputs.filePath("cmyk.jpg"), QSize(40, 30), "red");
    QImage grayImage(40, 30, QImage::Format_Grayscale8);
    grayImage.fill(QColor(128, 128, 128));
    const QString gray = inputs.filePath("gray.jpg");
    QVERIFY(grayImage.save(gray, "JPEG", 95));
    JoinRig rig(out.path());
    rig.files = QStringList{cmyk, gray};
    rig.run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    // The left half is read for the CMYK input and the right half, from x = 40, for the gray one.
    const QColor red = QuarterColour(out.filePath("joined.jpg"), QRect(0, 0, 40, 30), 0);
    const QColor middle = QuarterColour(out.filePath("joined.jpg"), QRect(40, 0, 40, 30), 0);
    // Red must come out red, not inverted, and the gray must stay within 10 of 128 on every
    // channel.
    QVERIFY2(red.red() > 220 && red.green() < 40 && red.blue() < 40, qPrintable(red.name()));
    QVERIFY2(std::abs(middle.red() - 128) < 10 && std::abs(middle.green() - 128) < 10 && std::abs(middle.blue() - 128) < 10,
             qPrintable(middle.name()));
}

// Creates the application object that event-driven jobs need, then runs every slot of the class
// with its data rows.
QTEST_MAIN(TestJoinJob)
#include "test_joinjob.moc"
