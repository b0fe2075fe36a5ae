// C++
#include <cstdio>
#include <functional>

// POSIX
#include <unistd.h>

// Qt
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "app/form1.h"
#include "app/previewpanel.h"
#include "cli/joincommand.h"
#include "join/joinrefusals.h"
#include "join/pendingoutput.h"
#include "preview/livepreview.h"
#include "support/enginefixtures.h"
#include "support/recordingdialogs.h"
#include "support/scriptedrandom.h"
#include "support/settingssandbox.h"
#include "support/testpictures.h"
#include "support/windowrig.h"

using namespace tessaline;

namespace {
// One request as every caller gets it: the files, the output folder as typed, the machine.
struct Case
{
    // The paths every caller receives, in the order they are listed and joined.
    QStringList files;
    // The output folder exactly as a user would type it, so "~" stays unexpanded and each caller
    // has to resolve it itself.
    QString typedFolder;
    // The same environment goes to the command line, the window rig and the join, so every caller
    // sees the same capacity and temporary folder.
    JoinEnvironment environment;
};
using Arrange = std::function<Case(const QString& folder, const QString& home, const QString& temp)>;

// What the dry run of the command line says, standard output and standard error, run in this process.
struct DryRunAnswer
{
    // Stays -1 until RunJoinCommand returns; the test expects 0 when the join would run and 1 for
    // a refusal.
    int status = -1;
    QString output;
    QString errors;
};

// Flushes the C stream first so text still in its buffer reaches the file before it is read;
// returns the whole file trimmed, or an empty string when the file cannot be opened.
QString ReadAndClear(std::FILE* stream, const QString& path)
{
    std::fflush(stream);
    QFile file(path);
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed() : QString();
    return text;
}

// Points a standard stream at a file while it lives.
class CapturedStream
{
public:
    // Saves a duplicate of the stream's descriptor, then points the stream's descriptor at a newly
    // truncated file; the FILE* from fopen can be closed at once because dup2 left the stream's
    // descriptor on the same open file.
    CapturedStream(std::FILE* stream, QString path)
        : m_stream(stream)
        , m_path(std::move(path))
    {
        // Flushing before redirecting sends output already buffered to the old target instead of
        // into the capture.
        std::fflush(m_stream);
        m_saved = ::dup(::fileno(m_stream));
        std::FILE* file = std::fopen(QFile::encodeName(m_path).constData(), "w");
        ::dup2(::fileno(file), ::fileno(m_stream));
        std::fclose(file);
    }
    // Flushes what was written during the capture, then puts the saved descriptor back under the
    // stream and closes the duplicate.
    ~CapturedStream()
    {
        std::fflush(m_stream);
        ::dup2(m_saved, ::fileno(m_stream));
        ::close(m_saved);
    }
    // Can be read while the capture is still in place, because ReadAndClear flushes before
    // reading.
    QString text() const { return ReadAndClear(m_stream, m_path); }

private:
    std::FILE* m_stream;
    QString m_path;
    int m_saved = -1;
};

// Runs the command line's join as a dry run in this process with both standard streams captured
// into files under captureFolder; both texts are read before the CapturedStream destructors
// restore the streams, errors first since destruction runs in reverse order.
DryRunAnswer DryRun(const Case& request, const QString& captureFolder)
{
    CommandLineRequest command;
    command.action = CommandLineRequest::Action::Join;
    command.paths = request.files;
    command.options.outputFolder = request.typedFolder;
    // Fixed quality matches the window, where the test clicks Option22 before the preview plans.
    command.options.qualityMode = QualityMode::Fixed;
    command.dryRun = true;
    DryRunAnswer answer;
    CapturedStream output(stdout, captureFolder + QStringLiteral("/out.txt"));
    CapturedStream errors(stderr, captureFolder + QStringLiteral("/err.txt"));
    answer.status = RunJoinCommand(command, request.environment);
    answer.output = output.text();
    answer.errors = errors.text();
    return answer;
}

// The caption's pixel size, "W x H", or "" when it shows none.
QString CaptionSize(const QLabel& caption)
{
    // Example: "50% (40 x 15 pixels)" gives "40 x 15 pixels)" after the parenthesis, and the part
    // before " pixels" is "40 x 15"; a caption of only "50%" has no parenthesis and gives "".
    const QString text = caption.text();
    const qsizetype open = text.indexOf(QLatin1Char('('));
    return open < 0 ? QString() : text.mid(open + 1).section(QStringLiteral(" pixels"), 0, 0);
}
}

// Lets QTest::addColumn and QFETCH carry the arrange lambdas as row data.
Q_DECLARE_METATYPE(Arrange)

// The job, the command line's dry run, the window's preview and the reduced-size caption plan the
// same request alike: the same refusal in the same words, or the same size.
class TestCallersAgree : public QObject
{
    Q_OBJECT

public:
    // Only a reference is kept, so the sandbox must outlive this object.
    explicit TestCallersAgree(SettingsSandbox& sandbox) : m_sandbox(sandbox) {}

private slots:
    // Keeps the application running when a row's rig window closes.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    // Clears stored settings before each row so one row's choices never reach the next.
    void init() { m_sandbox.clear(); }

    void sameAnswerEverywhere_data()
    {
        QTest::addColumn<Arrange>("arrange");
        QTest::addColumn<QString>("refusal"); // "" when the join runs; %1 the output folder, %2 the temporary folder
        QTest::addColumn<QString>("fullSize");
        QTest::addColumn<QString>("reducedSize"); // at the slider's 50 %

        // The folder under home exists, so the join runs: two 40x30 pictures side by side are
        // 80x30, and at 50 % the caption shows 40 x 15.
        QTest::newRow("~ in the output folder") << Arrange([](const QString& folder, const QString& home, const QString& temp) {
            QDir(home).mkpath(QStringLiteral("joined here"));
            return Case{{MakeJpeg(folder + "/a.jpg", QSize(40, 30)), MakeJpeg(folder + "/b.jpg", QSize(40, 30))},
                        QStringLiteral("~/joined here"), JoinEnvironmentIn(temp)};
        }) << QString() << "80x30" << "40 x 15";
        // notes.jpg holds text, not a picture; the caption still sizes the one real picture, 40x30
        // at 50 % giving 20 x 15.
        QTest::newRow("a note listed") << Arrange([](const QString& folder, const QString&, const QString& temp) {
            return Case{{MakeJpeg(folder + "/a.jpg", QSize(40, 30)), WriteTestFile(folder + "/notes.jpg", "no picture")},
                        folder, JoinEnvironmentIn(temp)};
        }) << "notes" << QString() << "20 x 15";
        QTest::newRow("more than memory and disk") << Arrange([](const QString& folder, const QString&, const QString& temp) {
            JoinEnvironment environment = JoinEnvironmentIn(temp);
            // A capacity of 1000 and 1000 is far below what a 100x100 picture needs, so every
            // caller refuses on memory.
            environment.machineCapacity = [](const QString&) { return MachineCapacity{1000, 1000}; };
            return Case{{MakeJpeg(folder + "/a.jpg", QSize(100, 100))}, folder, environment};
        }) << "memory" << QString() << "50 x 50";
        // Three 30000x2 pictures side by side make 90000 x 2, over the limit in the row's name; at
        // 50 % that is 45000 x 1.
        QTest::newRow("a side over 65500 pixels") << Arrange([](const QString& folder, const QString&, const QString& temp) {
            QStringList files;
            for (int i = 0; i < 3; ++i)
                files << MakeJpeg(folder + QStringLiteral("/%1.jpg").arg(i), QSize(30000, 2));
            return Case{files, folder, JoinEnvironmentIn(temp)};
        }) << "size" << QString() << "45000 x 1";
        // Writes an empty file at joined.jpg and at each following candidate until NameFitsFolder
        // rejects the name, so no output name is left free.
        QTest::newRow("every joined name taken") << Arrange([](const QString& folder, const QString&, const QString& temp) {
            const QString out = folder + QStringLiteral("/out");
            QDir().mkpath(out);
            QString name = out + QStringLiteral("/joined.jpg");
            for (int counter = 1; NameFitsFolder(name); ++counter) {
                WriteTestFile(name, "");
                name = NextOutputCandidate(name, counter);
            }
            return Case{{MakeJpeg(folder + "/a.jpg", QSize(40, 30))}, out, JoinEnvironmentIn(temp)};
        }) << "names" << QString() << "20 x 15";
        // "gone" is never created.
        QTest::newRow("a missing output folder") << Arrange([](const QString& folder, const QString&, const QString& temp) {
            return Case{{MakeJpeg(folder + "/a.jpg", QSize(40, 30))}, folder + QStringLiteral("/gone"), JoinEnvironmentIn(temp)};
        }) << "folder" << QString() << "20 x 15";
    }
    // Asks the same request of the dry run, the window's preview and caption, and the window's
    // real join, in that order, and expects one answer from all three.
    void sameAnswerEverywhere()
    {
        QFETCH(Arrange, arrange);
        QFETCH(QString, refusal);
        QFETCH(QString, fullSize);
        QFETCH(QString, reducedSize);
        QTemporaryDir folder, temp, capture;
        const Case request = arrange(folder.path(), m_sandbox.homeFolder(), temp.path());
        // Built from the job's own refusal functions, so every caller is checked for the exact
        // words and not only the cause.
        const QString expected = ExpectedRefusal(refusal, request);

        const DryRunAnswer dryRun = DryRun(request, capture.path());
        QCOMPARE(dryRun.status, expected.isEmpty() ? 0 : 1);
        // A terminal's lines end in a line feed alone.
        // The command line also tells the option that writes a picture too long for JPEG as pages.
        const QString pagesHint = refusal == QLatin1String("size") ? QStringLiteral("\nCut it into pages with --split 65500.") : QString();
        QCOMPARE(dryRun.errors, QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + pagesHint);
        if (expected.isEmpty())
            QVERIFY2(dryRun.output.contains(QStringLiteral("size: ") + fullSize), qPrintable(dryRun.output));

        RecordingDialogs dialogs;
        WindowRig window(dialogs, m_desktop, m_random, request.environment);
        Form1& form = window.form;
        // Form_Load is run here explicitly; the settings are made before the files are listed so
        // the preview plans with them.
        form.Form_Load();
        form.Option22->click();
        form.Slider2->setValue(50);
        form.Text1->setText(request.typedFolder);
        for (const QString& file : request.files)
            form.fileList().append(file);
        // Waits up to 20 seconds for the preview to finish planning.
        QVERIFY(QTest::qWaitFor([&] { return !form.livePreview().pending(); }, 20000));
        QCOMPARE(form.livePreview().picture().refusal, expected);
        QCOMPARE(form.Preview1->picture()->text(), expected);
        QCOMPARE(CaptionSize(*form.Label1), reducedSize);

        // The real join must end with "Done." or the very same refusal the preview showed.
        const std::optional<JoinOutcome> outcome = window.join();
        QVERIFY(outcome);
        QCOMPARE(outcome->message, expected.isEmpty() ? QStringLiteral("Done.") : expected);
        if (expected.isEmpty())
            QCOMPARE(PictureSizeOf(outcome->outputPath), SizeOf(fullSize));
    }

private:
    // The refusal in the job's own words.
    static QString ExpectedRefusal(const QString& cause, const Case& request)
    {
        if (cause == QLatin1String("notes"))
            return NotPicturesRefusal({MeasureInput(request.files.last())});
        if (cause == QLatin1String("memory"))
            return MemoryRefusal(QSize(100, 100), {1000, 1000}, request.environment.temporaryFolder);
        if (cause == QLatin1String("size"))
            return SizeRefusal(QSize(90000, 2));
        if (cause == QLatin1String("names"))
            return NoFreeNameRefusal(request.typedFolder);
        if (cause == QLatin1String("folder"))
            return kFolderDoesNotExist;
        return QString();
    }
    // Splits "80x30" at the x into 80 and 30; used only on fullSize, which has no spaces.
    static QSize SizeOf(const QString& size) { return QSize(size.section('x', 0, 0).toInt(), size.section('x', 1).toInt()); }

    SettingsSandbox& m_sandbox;
    RecordingDesktop m_desktop;
    ScriptedRandom m_random;
};

int main(int argc, char* argv[])
{
    return RunSandboxedTest<TestCallersAgree, QApplication>(argc, argv);
}

#include "test_callersagree.moc"
