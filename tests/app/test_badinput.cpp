// Bad input through the whole program: pictures added with the window's own controls, "Start
// Joining", the message the user sees, and every folder afterwards. Nothing that was there before
// may change, nothing stray may stay behind, and the window must join again afterwards.

// C++
#include <functional>
#include <memory>

// Qt
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "app/form1.h"
#include "app/qtdialogs.h"
#include "join/joinjob.h"
#include "support/settingssandbox.h"
#include "support/windowrig.h"
#include "support/badinputfixtures.h"
#include "support/enginefixtures.h"
#include "support/listdrops.h"
#include "support/recordingdialogs.h"
#include "support/testpictures.h"

using namespace tessaline;

namespace {
// One row's folders and pictures, and what it does to the tool and the output folder.
struct Scene
{
    QTemporaryDir temp, inputs, output, tools;
    // The paths the user adds, in order: dropped on the list, or chosen together in the open dialog.
    QStringList added;
    bool byDrop = false;
    // The tool each job copies; the one the program was built with when empty.
    QString toolSource;
    std::unique_ptr<ReadOnlyFolder> readOnlyOutput;
    bool outputRemoved = false;

    QString in(const QString& name) const { return inputs.filePath(name); }
    QString picture(const QString& name, QSize size) const { return MakeJpeg(in(name), size); }

    // A tool that runs firstRun the first time and joins like the real one from then on.
    void toolFailingOnce(QByteArray firstRun)
    {
        const QByteArray real = QFile::encodeName(JoinEnvironment().toolSource);
        const QByteArray mark = QFile::encodeName(tools.filePath(QStringLiteral("ran")));
        firstRun.replace("{out}", QFile::encodeName(output.path())).replace("{real}", real);
        toolSource = WriteTestScript(tools.filePath(QStringLiteral("convert")),
                                     "if [ -e '" + mark + "' ]; then exec '" + real + "' \"$@\"; fi\n: > '" + mark
                                         + "'\n" + firstRun);
    }

    // Undoes what the row broke, as a user would, so that the next join can work.
    void repair()
    {
        if (readOnlyOutput)
            readOnlyOutput->release();
        QDir().mkpath(output.path());
        if (!QFile::exists(toolSource) && !toolSource.isEmpty())
            WriteTestScript(toolSource, "exec '" + QFile::encodeName(JoinEnvironment().toolSource) + "' \"$@\"");
    }

    QString resolved(QString text) const
    {
        return text.replace(QStringLiteral("{in}"), inputs.path())
            .replace(QStringLiteral("{out}"), output.path())
            .replace(QStringLiteral("{tools}"), tools.path());
    }
};

using Arrange = std::function<void(Scene&)>;

QString CutShort(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray whole = file.readAll();
    file.close();
    return WriteTestFile(path, whole.left(whole.size() / 2));
}

void Add(Form1& form, RecordingDialogs& dialogs, const Scene& scene)
{
    if (scene.byDrop) {
        QVERIFY(DropPathsOnList(form.ListView1, scene.added));
        // A dropped folder is scanned on a thread of its own.
        QTRY_VERIFY(!form.busyState().isScanning());
        return;
    }
    dialogs.openAnswers << OpenDialogAnswer(scene.added);
    form.PushButton1->click();
}

void ExpectIdle(Form1& form, const QString& temporaryFolder)
{
    QCOMPARE(form.shape(), PointerShape::Default);
    QVERIFY(!form.busyState().isJoining());
    QCOMPARE(form.ProgressBar1->value(), 0);
    QCOMPARE(form.ProgressBar1->format(), QStringLiteral("Progress Bar"));
    QCOMPARE(EntriesOf(temporaryFolder), QStringList());
}
}

Q_DECLARE_METATYPE(Arrange)

class TestBadInput : public QObject
{
    Q_OBJECT

public:
    explicit TestBadInput(SettingsSandbox& sandbox) : m_sandbox(sandbox) {}

private slots:
    void init() { m_sandbox.clear(); }

    void badInputThroughTheWindow_data()
    {
        QTest::addColumn<Arrange>("arrange");
        QTest::addColumn<QString>("messageStart");
        QTest::addColumn<QStringList>("mentions");
        QTest::addColumn<QSize>("joined"); // invalid: no picture is written
        QTest::addColumn<int>("errorLine"); // the step an error box names first; 0: no error box
        const QString failed = QStringLiteral("The pictures could not be joined. ");

        QTest::newRow("text file named .jpg") << Arrange([](Scene& s) {
            s.added = {s.picture("good.jpg", {40, 30}), WriteTestFile(s.in("notes.jpg"), "shopping list\n")};
        }) << failed + "These files are not pictures:\r\n{in}/notes.jpg" << QStringList() << QSize() << 0;
        // Named once, though listed twice.
        QTest::newRow("truncated JPEG") << Arrange([](Scene& s) {
            const QString cut = CutShort(s.picture("cut.jpg", {40, 30}));
            s.added = {cut, s.picture("good.jpg", {40, 30}), cut};
        }) << "Done.\r\n\r\nThese files are damaged: their picture data ends too soon, so their part of the joined "
              "picture is partly grey.\r\n{in}/cut.jpg"
           << QStringList() << QSize(120, 30) << 0;
        QTest::newRow("zero-byte file") << Arrange([](Scene& s) {
            s.added = {s.picture("good.jpg", {40, 30}), WriteTestFile(s.in("empty.jpg"), {})};
        }) << failed + "These files are not pictures:\r\n{in}/empty.jpg" << QStringList() << QSize() << 0;
        QTest::newRow("missing file") << Arrange([](Scene& s) {
            s.added = {s.picture("good.jpg", {40, 30}), s.in("gone.jpg")};
        }) << failed + "These files cannot be found:\r\n{in}/gone.jpg" << QStringList() << QSize() << 0;
        QTest::newRow("folder named x.jpg, chosen") << Arrange([](Scene& s) {
            QDir().mkpath(s.in("x.jpg"));
            s.added = {s.picture("good.jpg", {40, 30}), s.in("x.jpg")};
        }) << failed + "These entries are not files that can be read as pictures:\r\n{in}/x.jpg" << QStringList()
           << QSize() << 0;
        // A dropped folder adds the files of its tree, and this one has none.
        QTest::newRow("folder named x.jpg, dropped") << Arrange([](Scene& s) {
            QDir().mkpath(s.in("x.jpg"));
            s.added = {s.in("x.jpg")};
            s.byDrop = true;
        }) << "No files added." << QStringList() << QSize() << 0;
        QTest::newRow("1x1 picture") << Arrange([](Scene& s) {
            s.added = {s.picture("dot.jpg", {1, 1})};
            s.byDrop = true;
        }) << "Done." << QStringList() << QSize(1, 1) << 0;
        QTest::newRow("30000x1 picture") << Arrange([](Scene& s) {
            s.added = {s.picture("line.jpg", {30000, 1})};
        }) << "Done." << QStringList() << QSize(30000, 1) << 0;
        QTest::newRow("500 entries") << Arrange([](Scene& s) {
            for (int i = 0; i < 500; ++i)
                s.added << s.picture(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')), {4, 4});
        }) << "Done." << QStringList() << QSize(2000, 4) << 0;
        QTest::newRow("names of every kind") << Arrange([](Scene& s) {
            for (const char* name : {"say \"cheese\".jpg", "it's.jpg", "[1].jpg", "100%d %s.jpg", "$HOME $(x).jpg",
                                     "-resize.jpg", "fête 日本.jpg"})
                s.added << s.picture(QString::fromUtf8(name), {10, 10});
            s.byDrop = true;
        }) << "Done." << QStringList() << QSize(70, 10) << 0;
        QTest::newRow("read-only output folder") << Arrange([](Scene& s) {
            s.added = {s.picture("good.jpg", {40, 30})};
            s.readOnlyOutput = std::make_unique<ReadOnlyFolder>(s.output.path());
        }) << failed + "Cannot write in the folder {out}/" << QStringList{"Read-only file system"} << QSize() << 0;
        QTest::newRow("output folder removed while the tool runs") << Arrange([](Scene& s) {
            s.added = {s.picture("good.jpg", {40, 30})};
            s.toolFailingOnce("rm -rf '{out}'\nexec '{real}' \"$@\"");
            s.outputRemoved = true;
        }) << failed + "Cannot save the joined picture as {out}/joined.jpg: No such file or directory" << QStringList()
           << QSize() << 0;
        QTest::newRow("image tool missing") << Arrange([](Scene& s) {
            s.added = {s.picture("good.jpg", {40, 30})};
            s.toolSource = s.tools.filePath(QStringLiteral("convert"));
        }) << failed + "Cannot read {tools}/convert: No such file or directory" << QStringList() << QSize() << 132;
        QTest::newRow("image tool crashes") << Arrange([](Scene& s) {
            s.added = {s.picture("good.jpg", {40, 30})};
            s.toolFailingOnce("kill -SEGV $$");
        }) << failed + "The image tool crashed." << QStringList() << QSize() << 0;
        QTest::newRow("image tool killed") << Arrange([](Scene& s) {
            s.added = {s.picture("good.jpg", {40, 30})};
            s.toolFailingOnce("kill -KILL $$");
            // Only the system's memory killer ends a tool this way in real use.
        }) << failed + "The system stopped the image tool: there was not enough memory for this join." << QStringList() << QSize() << 0;
    }
    void badInputThroughTheWindow()
    {
        QFETCH(Arrange, arrange);
        QFETCH(QString, messageStart);
        QFETCH(QStringList, mentions);
        QFETCH(QSize, joined);
        QFETCH(int, errorLine);
        Scene scene;
        // The user's own files in the output folder, one of them named like a piece of a failed join.
        MakeJpeg(scene.output.filePath(QStringLiteral("joined-0.jpg")), QSize(8, 8));
        WriteTestFile(scene.output.filePath(QStringLiteral("notes.txt")), "mine");
        arrange(scene);
        JoinEnvironment environment = JoinEnvironmentIn(scene.temp.path());
        if (!scene.toolSource.isEmpty())
            environment.toolSource = scene.toolSource;
        WindowRig window(environment, {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        form.Text1->setText(scene.output.path());
        // The faults lie in the image tool's path, which a lossless join would pass by.
        form.LosslessBox->setChecked(false);
        Add(form, window.dialogs, scene);
        const FolderSnapshot inputsBefore = SnapshotOf(scene.inputs.path());
        const FolderSnapshot outputBefore = SnapshotOf(scene.output.path());

        QVERIFY(window.join());

        QCOMPARE(window.dialogs.messages.size(), 1);
        const QString message = window.dialogs.messages.first();
        QVERIFY2(message.startsWith(scene.resolved(messageStart)), qPrintable(message));
        for (const QString& mention : mentions)
            QVERIFY2(message.contains(scene.resolved(mention)), qPrintable(message));
        if (errorLine == 0)
            QVERIFY2(window.dialogs.errors.isEmpty(), qPrintable(window.dialogs.errors.join(QLatin1Char('\n'))));
        else
            QVERIFY(window.dialogs.errors.value(0).contains(QStringLiteral("at line %1\r\r").arg(errorLine)));
        QCOMPARE(SnapshotOf(scene.inputs.path()), inputsBefore);
        FolderSnapshot outputAfter = SnapshotOf(scene.output.path());
        if (joined.isValid())
            QCOMPARE(PictureSizeOf(scene.output.filePath(QStringLiteral("joined.jpg"))), joined);
        outputAfter.remove(QStringLiteral("joined.jpg"));
        if (scene.outputRemoved)
            QVERIFY(!QFile::exists(scene.output.path()));
        else
            QCOMPARE(outputAfter, outputBefore);
        ExpectIdle(form, scene.temp.path());

        // With the fault put right, the same window joins again.
        scene.repair();
        form.PushButton6->click();
        window.dialogs.openAnswers << scene.picture(QStringLiteral("again.jpg"), QSize(20, 10));
        form.PushButton1->click();
        QVERIFY(window.join());
        QCOMPARE(window.dialogs.messages.last(), QStringLiteral("Done."));
        const QString second = joined.isValid() ? QStringLiteral("joined1.jpg") : QStringLiteral("joined.jpg");
        QCOMPARE(PictureSizeOf(scene.output.filePath(second)), QSize(20, 10));
        ExpectIdle(form, scene.temp.path());
    }

    // The slider's low end is no quality the tool knows: it would write its default of 92.
    void lowestFixedQualityWritesQualityOne()
    {
        QTemporaryDir temp, inputs, output;
        WindowRig window(JoinEnvironmentIn(temp.path()), {}, WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        window.dialogs.openAnswers << MakeJpeg(inputs.filePath(QStringLiteral("a.jpg")), QSize(40, 30));
        form.Text1->setText(output.path());
        form.Option22->click();
        form.Slider1->setValue(0);
        form.PushButton1->click();
        QVERIFY(window.join());
        QCOMPARE(window.dialogs.messages, QStringList{"Done."});
        QCOMPARE(ToolQualityOf(output.filePath(QStringLiteral("joined.jpg"))), 1);
    }

private:
    SettingsSandbox& m_sandbox;
};

int main(int argc, char* argv[])
{
    return RunSandboxedTest<TestBadInput, QApplication>(argc, argv);
}

#include "test_badinput.moc"
