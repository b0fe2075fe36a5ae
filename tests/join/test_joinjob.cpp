// C++
#include <optional>

// Qt
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Local
#include "join/joinjob.h"
#include "join/joinoptions.h"
#include "common/guardedsteps.h"
#include "join/picturemeasure.h"
#include "support/enginefixtures.h"
#include "support/joinfakes.h"
#include "support/recordingdialogs.h"
#include "support/testpictures.h"

namespace {
// Everything one join needs, with the temporary folder of the tool in a folder of its own.
struct JoinRig
{
    explicit JoinRig(const QString& outputFolder, int toolCycleMs = 0)
        : environment(JoinEnvironmentIn(temp.path(), toolCycleMs))
    {
        options.options().outputFolder = outputFolder;
        options.options().qualityMode = QualityMode::Fixed;
    }

    // The job runs this script in place of the image tool.
    void useFakeTool(const QByteArray& body)
    {
        environment.toolSource = WriteTestScript(fakeFolder.filePath(QStringLiteral("fake-convert")), body);
    }
    // The job, made with the environment as it stands at the first call.
    JoinJob& job()
    {
        if (!madeJob)
            madeJob.emplace(JoinJobPorts{options, files, progress, pointer, dialogs, picture}, environment, kLocation);
        return *madeJob;
    }
    QStringList tempFiles() const { return QDir(temp.path()).entryList(QDir::Files | QDir::Hidden); }

    static inline const QString kLocation = OperationLocation(QStringLiteral("Form1"), QStringLiteral("PushButton2_Click"));
    QTemporaryDir temp;
    QTemporaryDir fakeFolder;
    FixedJoinOptions options;
    ListOfPaths files;
    RecordingProgress progress;
    PlainPointer pointer;
    RecordingDialogs dialogs;
    PictureSurface picture;
    JoinEnvironment environment;
    std::optional<JoinJob> madeJob;
};

const QByteArray kTouchOutput = "for last; do :; done; : > \"$last\"";
}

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
    void smartDetectTakesLargestEstimate();
    void smartDetectStartsEachJobAfresh();
    void everyFileNameJoins_data();
    void everyFileNameJoins();
    void failedToolIsNotSuccess_data();
    void failedToolIsNotSuccess();
    void failedAppendLeavesFolderAsItWas_data();
    void failedAppendLeavesFolderAsItWas();
    void disguisedFilesAreRefused_data();
    void disguisedFilesAreRefused();
    void joinsBeyondSystemLimits_data();
    void joinsBeyondSystemLimits();
    void oversizedResultIsRefused_data();
    void oversizedResultIsRefused();
    void secondPressWhileRunningIsIgnored();
    void presentToolFileIsReusedOnlyWhenSafe();

private:
    QString picture(const QString& name, QSize size, int quality = 85);

    QTemporaryDir m_pictures;
};

QString TestJoinJob::picture(const QString& name, QSize size, int quality)
{
    const QString path = m_pictures.filePath(name);
    if (!QFile::exists(path))
        return MakeJpeg(path, size, quality);
    if (PictureSizeOf(path) != size)
        QTest::qFail("two test pictures of one name", __FILE__, __LINE__);
    return path;
}

void TestJoinJob::refusals_data()
{
    QTest::addColumn<bool>("withFiles");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty list") << false << "." << int(OutputMode::ThisFolder) << "No files added.";
    QTest::newRow("missing folder") << true << "/no/such/folder" << int(OutputMode::ThisFolder)
                                    << "Folder does not exist. Please select another folder.";
    QTest::newRow("missing folder, first file's folder chosen")
        << true << "/no/such/folder" << int(OutputMode::FolderOfFirstFile)
        << "Folder does not exist. Please select another folder.";
    QTest::newRow("empty folder text") << true << "" << int(OutputMode::FolderOfFirstFile)
                                       << "Folder does not exist. Please select another folder.";
}

void TestJoinJob::refusals()
{
    QFETCH(bool, withFiles);
    QFETCH(QString, folder);
    QFETCH(int, mode);
    QFETCH(QString, message);
    JoinRig rig(folder);
    rig.options.options().outputMode = OutputMode(mode);
    if (withFiles)
        rig.files.append(picture("a.jpg", QSize(40, 30)));
    rig.job().run();
    QCOMPARE(rig.dialogs.messages, QStringList{message});
    QVERIFY(rig.dialogs.errors.isEmpty());
    QVERIFY(rig.pointer.shapes.isEmpty());
    QVERIFY(rig.tempFiles().isEmpty());
    QVERIFY(!rig.job().inProgress());
    rig.job().run();
    QCOMPARE(rig.dialogs.messages.size(), 2);
}

void TestJoinJob::freeOutputName()
{
    QTemporaryDir out;
    QFile(out.filePath("joined.jpg")).open(QIODevice::WriteOnly);
    QFile(out.filePath("joined1.jpg")).open(QIODevice::WriteOnly);
    JoinRig rig(out.path() + QStringLiteral("/"));
    rig.useFakeTool(kTouchOutput);
    rig.files.append(picture("a.jpg", QSize(40, 30)));
    rig.job().run();
    QCOMPARE(rig.job().lastOutputPath(), out.filePath("joined12.jpg"));
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});

    // A folder of the next name counts as taken too.
    QDir(out.path()).mkdir("joined123.jpg");
    rig.job().run();
    QCOMPARE(rig.job().lastOutputPath(), out.filePath("joined1234.jpg"));
}

void TestJoinJob::commandLineOfTheWorkedShape()
{
    JoinRig rig(QStringLiteral("/"), JoinEnvironment::kDefaultToolCycleMs);
    rig.options.options() = {Orientation::Horizontal, true, 50, QualityMode::Fixed, 85, OutputMode::FolderOfFirstFile, "/"};
    const QString a = picture("a.jpg", QSize(40, 30));
    const QString b = picture("b.jpg", QSize(40, 30));
    rig.files = ListOfPaths({a, b});
    rig.job().run();
    const QString expected = QStringLiteral("\"%1/convert\" +append \"%2\"   \"%3\"    -resize 50%  -quality 85 \"%4\"")
                                 .arg(rig.temp.path(), a, b, m_pictures.filePath("joined.jpg"));
    QCOMPARE(rig.job().lastCommandLine(), expected);
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QCOMPARE(PictureSizeOf(m_pictures.filePath("joined.jpg")), QSize(40, 15));
    QFile::remove(m_pictures.filePath("joined.jpg"));
    // Progress: one value per file, the last 100, then the bar is reset.
    QCOMPARE(rig.progress.values, QList<double>({50, 100, 0}));
    QCOMPARE(rig.progress.texts, QStringList({"Processing: a.jpg", "Processing: b.jpg", "Processing: joining files... ",
                                              "Processing: joining files... ", "Progress Bar"}));
    QCOMPARE(rig.pointer.shape(), PointerShape::Default);
    QVERIFY(rig.pointer.shapes.contains(PointerShape::Busy));
    QVERIFY(rig.tempFiles().isEmpty());
}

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

void TestJoinJob::realJoins()
{
    QFETCH(int, orientation);
    QFETCH(bool, reduce);
    QFETCH(int, quality);
    QFETCH(QSize, expected);
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.options.options() = {Orientation(orientation), reduce, 50, QualityMode::Fixed, quality, OutputMode::ThisFolder,
                             out.path()};
    const QString wide = picture("wide.jpg", QSize(60, 40));
    rig.files = ListOfPaths({wide, picture("small.jpg", QSize(30, 20)), wide});
    rig.job().run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QVERIFY(rig.dialogs.errors.isEmpty());
    QCOMPARE(PictureSizeOf(out.filePath("joined.jpg")), expected);
    QCOMPARE(ToolQualityOf(out.filePath("joined.jpg")), quality);
    QCOMPARE(rig.job().quality(), quality);
}

void TestJoinJob::smartDetectTakesLargestEstimate()
{
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.useFakeTool(kTouchOutput);
    rig.options.options().qualityMode = QualityMode::SmartDetect;
    rig.options.options().fixedQuality = 30;
    const QString coarse = picture("coarse.jpg", QSize(400, 300), 20);
    const QString fine = picture("fine.jpg", QSize(400, 300), 98);
    const QString middle = picture("middle.jpg", QSize(400, 300), 60);
    const auto estimate = [](const QString& path) { return QualityFromCompression(400, 300, QFile(path).size()); };
    QVERIFY(estimate(coarse) < estimate(middle) && estimate(middle) < estimate(fine));

    rig.files = ListOfPaths({coarse, fine, middle});
    rig.job().run();
    QCOMPARE(rig.job().quality(), estimate(fine));
    QVERIFY(rig.job().lastCommandLine().contains(QStringLiteral(" -quality %1 ").arg(estimate(fine))));

    // A file that does not load replaces the running value with the fixed quality; later files raise it again.
    const QString text = m_pictures.filePath("notes.jpg");
    QFile notes(text);
    notes.open(QIODevice::WriteOnly);
    notes.write("not a picture");
    notes.close();
    rig.files = ListOfPaths({fine, text});
    rig.job().run();
    QCOMPARE(rig.job().quality(), 30);
    rig.files = ListOfPaths({fine, text, coarse, m_pictures.filePath("missing.jpg")});
    rig.job().run();
    QCOMPARE(rig.job().quality(), 30);
    QVERIFY(rig.job().lastCommandLine().contains(m_pictures.filePath("missing.jpg")));
    rig.files = ListOfPaths({text, middle});
    rig.job().run();
    QCOMPARE(rig.job().quality(), std::max(30, estimate(middle)));
    QVERIFY(rig.dialogs.errors.isEmpty());
}

void TestJoinJob::smartDetectStartsEachJobAfresh()
{
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.useFakeTool(kTouchOutput);
    rig.options.options().qualityMode = QualityMode::SmartDetect;
    const QString fine = picture("fine.jpg", QSize(400, 300), 98);
    const QString coarse = picture("coarse.jpg", QSize(400, 300), 20);
    rig.files = ListOfPaths({fine});
    rig.job().run();
    const int fineQuality = rig.job().quality();
    rig.files = ListOfPaths({coarse});
    rig.job().run();
    QVERIFY(rig.job().quality() < fineQuality);
    QCOMPARE(rig.job().quality(), QualityFromCompression(400, 300, QFile(coarse).size()));
}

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
    rig.options.options().outputMode = OutputMode::FolderOfFirstFile;
    rig.files = ListOfPaths({first, picture("second.jpg", QSize(30, 20))});
    rig.job().run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QCOMPARE(rig.job().lastOutputPath(), folder + QStringLiteral("/joined.jpg"));
    QCOMPARE(PictureSizeOf(rig.job().lastOutputPath()), QSize(60, 20));
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 4);
    QVERIFY(!QFile::exists(root.filePath("x")));
}

void TestJoinJob::failedToolIsNotSuccess_data()
{
    QTest::addColumn<QByteArray>("tool");
    QTest::addColumn<QString>("reason");
    QTest::newRow("non-zero exit") << QByteArray("echo 'convert: unable to open image' >&2; exit 1")
                                   << "The image tool ended with exit code 1.\r\n\r\nconvert: unable to open image";
    QTest::newRow("crash") << QByteArray("kill -SEGV $$") << "The image tool crashed.";
    QTest::newRow("no output written") << QByteArray("exit 0") << "The image tool wrote no picture.";
    // Without a tool to copy, the tool file is never written and cannot be started.
    QTest::newRow("launch failure") << QByteArray() << "The image tool could not be started (error 0x80040002)";
}

void TestJoinJob::failedToolIsNotSuccess()
{
    QFETCH(QByteArray, tool);
    QFETCH(QString, reason);
    QTemporaryDir out;
    JoinRig rig(out.path());
    if (tool.isEmpty())
        rig.environment.toolSource = QStringLiteral("/no/such/tool");
    else
        rig.useFakeTool(tool);
    rig.files = ListOfPaths({picture("a.jpg", QSize(40, 30))});
    rig.job().run();
    QCOMPARE(rig.dialogs.errors.size(), tool.isEmpty() ? 1 : 0);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QVERIFY2(rig.dialogs.messages[0].startsWith("The pictures could not be joined. " + reason),
             qPrintable(rig.dialogs.messages[0]));
    QVERIFY(rig.tempFiles().isEmpty());
    QCOMPARE(rig.pointer.shape(), PointerShape::Default);
    QCOMPARE(rig.progress.value(), 0);
    QCOMPARE(rig.progress.text(), QStringLiteral("Progress Bar"));
    QVERIFY(!rig.job().inProgress());
    QVERIFY(QDir(out.path()).isEmpty());
}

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

void TestJoinJob::failedAppendLeavesFolderAsItWas()
{
    QFETCH(QByteArray, fakeTool);
    QTemporaryDir out;
    const QString folder = out.path();
    // Files of other runs that look like pieces stay where they are.
    QFile(out.filePath("joined-7.jpg")).open(QIODevice::WriteOnly);
    QFile(out.filePath("joined-x.jpg")).open(QIODevice::WriteOnly);
    const QString broken = out.filePath("broken.jpg");
    QFile file(broken);
    file.open(QIODevice::WriteOnly);
    file.write("\xff\xd8\xff\xe0 this is where the picture stops");
    file.close();
    const QStringList before = QDir(folder).entryList(QDir::Files);
    JoinRig rig(folder);
    if (!fakeTool.isEmpty())
        rig.useFakeTool(fakeTool);
    rig.files = ListOfPaths({picture("a.jpg", QSize(40, 30)), picture("b.jpg", QSize(40, 30)), broken});
    rig.job().run();
    QVERIFY(rig.dialogs.messages[0].startsWith("The pictures could not be joined."));
    QCOMPARE(QDir(folder).entryList(QDir::Files), before);
    QVERIFY(rig.tempFiles().isEmpty());
}

void TestJoinJob::disguisedFilesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("SVG") << "d.jpg" << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                                                  "<rect width=\"40\" height=\"30\" fill=\"red\"/></svg>");
    QTest::newRow("MVG") << "d.jpg" << QByteArray("push graphic-context\nviewbox 0 0 40 30\nfill red\nrectangle 0,0 40,30\n"
                                                  "pop graphic-context\n");
    QTest::newRow("MSL") << "d.jpg" << QByteArray("<?xml version=\"1.0\"?><image><read filename=\"/etc/passwd\"/></image>");
    QTest::newRow("text") << "d.jpg" << QByteArray("hello\nworld\n");
    QTest::newRow("PostScript") << "d.jpg" << QByteArray("%!PS\nnewpath 0 0 moveto 40 30 lineto stroke showpage\n");
    // A name the tool would read as a pattern must not make it read the content as arguments.
    QTest::newRow("arguments in a pattern-like name") << "v[1].jpg" << QByteArray("-write INJECTED.jpg");
}

void TestJoinJob::disguisedFilesAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir out;
    const QString disguised = out.filePath(name);
    QFile file(disguised);
    file.open(QIODevice::WriteOnly);
    file.write(content.replace("INJECTED", QFile::encodeName(out.filePath("INJECTED"))));
    file.close();
    JoinRig rig(out.path());
    rig.files = ListOfPaths({picture("a.jpg", QSize(40, 30)), disguised});
    rig.job().run();
    const QString message = rig.dialogs.messages[0];
    QVERIFY2(message.startsWith("The pictures could not be joined."), qPrintable(message));
    // The tool's messages name the user's files, not the links it was handed.
    QVERIFY2(!message.contains(rig.temp.path()), qPrintable(message));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{name});
    QVERIFY(rig.tempFiles().isEmpty());
}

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
    rig.options.options().orientation = Orientation(orientation);
    rig.files = ListOfPaths(QStringList(5, strip));
    rig.job().run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QCOMPARE(PictureSizeOf(out.filePath("joined.jpg")), expected);
}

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
    const QString strip = picture(stacked ? "strip-tall.jpg" : "strip-wide.jpg", stacked ? QSize(8, 33000) : QSize(33000, 8));
    rig.options.options().orientation = Orientation(orientation);
    rig.options.options().reduce = reduce;
    rig.options.options().reducePercent = 50;
    rig.files = ListOfPaths({strip, strip});
    rig.job().run();
    QCOMPARE(rig.dialogs.messages.size(), 1);
    if (refused) {
        QVERIFY2(rig.dialogs.messages[0].contains("at most 65500 pixels"), qPrintable(rig.dialogs.messages[0]));
        QVERIFY(QDir(out.path()).isEmpty());
    } else {
        QCOMPARE(rig.dialogs.messages[0], QStringLiteral("Done."));
    }
    QVERIFY(rig.tempFiles().isEmpty());
}

void TestJoinJob::secondPressWhileRunningIsIgnored()
{
    QTemporaryDir out;
    JoinRig rig(out.path());
    // The tool waits until the test has pressed again from inside the wait.
    const QString pressed = rig.fakeFolder.filePath("pressed");
    rig.useFakeTool(QStringLiteral("while [ ! -e '%1' ]; do sleep 0.01; done; ").arg(pressed).toUtf8() + kTouchOutput);
    rig.files = ListOfPaths({picture("a.jpg", QSize(40, 30))});
    QTimer::singleShot(0, this, [&] {
        QVERIFY(rig.job().inProgress());
        rig.job().run();
        QFile(pressed).open(QIODevice::WriteOnly);
    });
    rig.job().run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});
    QVERIFY(QFile::exists(pressed));
}

void TestJoinJob::presentToolFileIsReusedOnlyWhenSafe()
{
    QTemporaryDir out;
    JoinRig rig(out.path());
    rig.useFakeTool("exit 9");
    rig.files = ListOfPaths({picture("a.jpg", QSize(40, 30))});
    // A tool file already there is run unchanged.
    const QString present = rig.temp.filePath("convert");
    QFile file(present);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray("#!/bin/sh\n") + kTouchOutput + "\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    rig.job().run();
    QCOMPARE(rig.dialogs.messages, QStringList{"Done."});

    // One that other users can change is reported and never run.
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray("#!/bin/sh\n") + kTouchOutput + "\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::WriteOther);
    rig.job().run();
    QCOMPARE(rig.dialogs.errors.size(), 1);
    QVERIFY(rig.dialogs.errors[0].contains("other users can change it"));
    QVERIFY(rig.dialogs.errors[0].contains(" at line 134\r\r"));
    QVERIFY(rig.dialogs.messages.last().startsWith("The pictures could not be joined."));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"joined.jpg"});
}

QTEST_MAIN(TestJoinJob)
#include "test_joinjob.moc"
