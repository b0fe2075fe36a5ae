// C++
#include <cstdlib>

// Qt
#include <QApplication>
#include <QDirIterator>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

// Local
#include "app/form1.h"
#include "program/homepage.h"
#include "program/samplefiles.h"
#include "program/settingsstore.h"
#include "common/busystate.h"
#include "common/scramble.h"
#include "filelist/filelist.h"
#include "support/settingssandbox.h"
#include "support/windowrig.h"
#include "support/badinputfixtures.h"
#include "support/colourpictures.h"
#include "support/folderprocesses.h"
#include "support/foldertree.h"
#include "support/programfolder.h"
#include "support/recordingdialogs.h"
#include "support/scriptedrandom.h"
#include "support/testpictures.h"

using namespace tessaline;

namespace {
const QString kCloseDuringJoin = QStringLiteral("--close-during-join");
const QString kCloseDuringConversion = QStringLiteral("--close-during-conversion");
const QString kCloseWhileBusy = QStringLiteral("--close-while-busy");
// A child that comes back from the operation instead of ending at once.
constexpr int kDidNotEnd = 3;
// A child whose join went past the point of the close before it was seen there: the close came
// too late to prove anything.
constexpr int kPointNotSeen = 4;
// How often the child looks at what the join is doing.
constexpr int kToolLookMs = 5;
// How long a tool that the program ended may still be seen after the program is gone.
constexpr int kToolEndMs = 500;

QString ErrorLocation(int step)
{
    return QStringLiteral("in Plivane2021/08/31.Form1.Form_Load at line %1\r\r").arg(step);
}

// True once the join converts a photo with its own profile: the first copy is in the job's folder.
bool ConvertingProfiles(const QString& temporaryFolder)
{
    return QDirIterator(temporaryFolder, {QStringLiteral("srgb-*")}, QDir::Files, QDirIterator::Subdirectories).hasNext();
}

// The child side of closingEndsAtOnce, run as main() runs the window: closes the window as soon
// as the join's tool runs from the temporary folder, or its first profile conversion has begun,
// or as soon as a folder scan's first files are listed. Arguments: the program folder, then for a
// join the temporary folder, the output folder and the files to join. The event loop must then
// end on its own, with the join stopped.
int CloseInTheMiddle(const QString& mode, const QStringList& arguments)
{
    WindowRig window(JoinEnvironment::FromVariables(QProcessEnvironment::systemEnvironment()),
                     arguments.value(0));
    Form1& form = window.form;
    form.show();
    // A program that is still there long after the close did not end at once.
    QTimer::singleShot(20000, [] { std::_Exit(kDidNotEnd); });
    if (mode == kCloseWhileBusy) {
        // A folder scan of a tree large enough to be running still when its first files are in.
        QTemporaryDir tree;
        MakeLargeTree(tree.path(), 40, 500);
        QObject::connect(form.ListView1->model(), &QAbstractItemModel::rowsInserted, &form, &QWidget::close);
        form.addOpenedWith({tree.path()});
        return QApplication::exec();
    }
    const QString temporaryFolder = arguments.value(1);
    form.Text1->setText(arguments.value(2));
    for (const QString& input : arguments.mid(3))
        form.fileList().append(input);
    bool closed = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &form, [&] {
        if (closed)
            return;
        const bool toolRuns = !ProcessesRunningFrom(temporaryFolder).isEmpty();
        if (mode == kCloseDuringJoin ? toolRuns : ConvertingProfiles(temporaryFolder)) {
            closed = true;
            form.close();
        } else if (toolRuns) {
            QCoreApplication::exit(kPointNotSeen);
        }
    });
    look.start(kToolLookMs);
    QTimer::singleShot(0, form.PushButton2, &QPushButton::click);
    const int exitCode = QApplication::exec();
    return closed ? exitCode : kPointNotSeen;
}
}

class TestStartup : public QObject
{
    Q_OBJECT

public:
    explicit TestStartup(SettingsSandbox& sandbox) : m_sandbox(sandbox) {}

private slots:
    void init() { m_sandbox.clear(); }

    void firstStartBuildsTheSampleList()
    {
        ProgramFolder program;
        const QStringList samples{program.addSample(QStringLiteral("a.jpg")), program.addSample(QStringLiteral("b.jpg"))};
        WindowRig window({}, program.path());
        Form1& form = window.form;
        QVERIFY2(window.dialogs.errors.isEmpty(), qPrintable(window.dialogs.errors.join(QLatin1Char('\n'))));
        QVERIFY(window.dialogs.questions.isEmpty());
        QCOMPARE(form.fileList().count(), 0);
        QCOMPARE(UnscrambleText(SettingsStore().readText(SettingFor(SettingKey::Snapshot)), QLatin1String(kSampleKey)),
                 samples.join(QLatin1Char('|')));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tessaline"));
        QVERIFY(!form.windowIcon().isNull());
        QCOMPARE(form.ListView1->headerItem()->text(0), QStringLiteral("JPG File(s)"));

        // A later start keeps the stored list, also when the folder changed since.
        QFile::remove(samples.at(1));
        WindowRig laterWindow({}, program.path());
        Form1& later = laterWindow.form;
        later.PushButton7->click();
        QCOMPARE(later.fileList().count(), 1);
        QCOMPARE(later.fileList().text(1), samples.at(0));
        QCOMPARE(laterWindow.dialogs.questions.size(), 1);
        QVERIFY(laterWindow.dialogs.errors.isEmpty());
    }

    // A list too long to scramble is not stored, so both steps try and report, and the window
    // still opens with its defaults.
    void overLongSampleListIsReportedAtBothSteps()
    {
        ProgramFolder program;
        const QString longName = QString(200, QLatin1Char('x'));
        const int files = int(kLongestScrambledText / (program.samplesFolder().size() + longName.size())) + 2;
        for (int i = 0; i < files; ++i)
            program.addSample(QString::number(i) + longName);
        WindowRig window({}, program.path());
        Form1& form = window.form;
        QCOMPARE(window.dialogs.errors.size(), 2);
        QVERIFY(window.dialogs.errors.at(0).startsWith(QStringLiteral("Overflow\r\n") + ErrorLocation(108)));
        QVERIFY(window.dialogs.errors.at(1).startsWith(QStringLiteral("Overflow\r\n") + ErrorLocation(128)));
        QCOMPARE(SettingsStore().readText(SettingFor(SettingKey::Snapshot)), QString());
        QCOMPARE(form.Slider1->value(), 85);
        QCOMPARE(form.Frame4->title(), QStringLiteral("85%"));
    }

    void homePageByChance_data()
    {
        QTest::addColumn<int>("draw");
        QTest::addColumn<bool>("opened");
        QTest::newRow("seven") << 7 << true;
        QTest::newRow("one") << 1 << false;
        QTest::newRow("eight") << 8 << false;
        QTest::newRow("hundred") << 100 << false;
    }
    void homePageByChance()
    {
        QFETCH(int, draw);
        QFETCH(bool, opened);
        ProgramFolder program;
        WindowRig window({}, program.path(), WindowRig::Start::NotLoaded);
        Form1& form = window.form;
        window.random.draws = {draw};
        form.Form_Load();
        QCOMPARE(window.random.requests, (QList<QPair<int, int>>{{1, 100}}));
        QCOMPARE(window.desktop.openedAddresses,
                 opened ? QStringList{QUrl::fromLocalFile(program.path() + QStringLiteral("/tessaline.html")).toString()}
                        : QStringList());
        QVERIFY(window.desktop.openedFolders.isEmpty());
    }

    void skinFromTheProgramFolder_data()
    {
        QTest::addColumn<QString>("skinPath"); // relative to the program folder; empty: none
        QTest::addColumn<bool>("skinned");
        QTest::newRow("no skin") << QString() << false;
        QTest::newRow("example skin") << QStringLiteral("x/o.cjs") << true;
        QTest::newRow("a folder of the skin's name") << QStringLiteral("x/o.cjs/inside") << false;
    }
    void skinFromTheProgramFolder()
    {
        QFETCH(QString, skinPath);
        QFETCH(bool, skinned);
        ProgramFolder program;
        QFile example(QStringLiteral(TESSALINE_EXAMPLE_SKIN));
        QVERIFY(example.open(QIODevice::ReadOnly));
        const QByteArray styleSheet = example.readAll();
        if (!skinPath.isEmpty())
            program.addFile(skinPath, styleSheet);
        WindowRig window({}, program.path());
        Form1& form = window.form;
        QVERIFY(window.dialogs.errors.isEmpty());
        QCOMPARE(form.SkinFramework1.loaded(), skinned);
        QCOMPARE(form.styleSheet(), skinned ? QString::fromUtf8(styleSheet) : QString());
        const QColor background = skinned ? form.palette().color(QPalette::Button) : QColor(Qt::white);
        QCOMPARE(form.palette().color(QPalette::Window), background);
        // The frames as the window shows them, polished: the skin's own colour for group boxes.
        form.ensurePolished();
        QCOMPARE(form.Frame5->palette().color(QPalette::Window), skinned ? QColor(0xe8, 0xf1, 0xf2) : background);
    }

    void sampleButtonWorksWhileBusy()
    {
        ProgramFolder program;
        const QString sample = program.addSample(QStringLiteral("busy.jpg"));
        WindowRig window({}, program.path());
        Form1& form = window.form;
        const BusyState::Hold join(form.busyState(), BusyState::Work::Join);
        window.dialogs.yesNoAnswers = {true};
        form.PushButton7->click();
        QCOMPARE(form.fileList().count(), 1);
        QCOMPARE(form.fileList().text(1), sample);
        QCOMPARE(window.desktop.openedFolders, QStringList{program.samplesFolder()});
        QCOMPARE(form.shape(), PointerShape::Busy);
    }

    void sampleButtonReportsAFailure()
    {
        m_sandbox.plant(QStringLiteral("Snapshot"), QString(kLongestScrambledText + 1, QLatin1Char('a')));
        ProgramFolder program;
        WindowRig window({}, program.path());
        Form1& form = window.form;
        form.PushButton7->click();
        QCOMPARE(window.dialogs.errors.size(), 1);
        QVERIFY(window.dialogs.errors.first().startsWith(
            QStringLiteral("Overflow\r\nin Plivane2021/08/31.Form1.PushButton7_Click at line 100\r\r")));
        QVERIFY(window.dialogs.questions.isEmpty());
    }

    void closingEndsAtOnce_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("during a join") << kCloseDuringJoin;
        QTest::newRow("during a join, while converting profiles") << kCloseDuringConversion;
        QTest::newRow("while busy, as in a folder scan") << kCloseWhileBusy;
    }
    // The program must end the real tool itself: nothing here stops it before the check.
    void closingEndsAtOnce()
    {
        QFETCH(QString, mode);
        ProgramFolder program;
        QTemporaryDir temp, output, config;
        // One picture read four times keeps the tool busy for seconds, far longer than the check waits.
        QString picture = MakeJpeg(output.filePath(QStringLiteral("a.jpg")), QSize(3000, 2000));
        if (mode == kCloseDuringConversion)
            picture = AdobeRgbCopy(picture, output.filePath(QStringLiteral("adobe.jpg")));
        const FolderSnapshot outputBefore = SnapshotOf(output.path());
        const auto endLeftoverTools = qScopeGuard([&] { KillProcessesRunningFrom(temp.path()); });

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TEMP"), temp.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        environment.remove(QStringLiteral("TESSALINE_IMAGE_TOOL"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{mode, program.path(), temp.path(), output.path()} + QStringList(4, picture));
        const bool ended = child.waitForFinished(30000);
        if (!ended)
            child.kill();
        QVERIFY(ended);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() != kPointNotSeen, "the join went past the point of the close before it was seen there");
        QCOMPARE(child.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(ProcessesRunningFrom(temp.path()).isEmpty(), kToolEndMs);
        QVERIFY(SnapshotOf(output.path()) == outputBefore);
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

private:
    SettingsSandbox& m_sandbox;
};

int main(int argc, char* argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == kCloseDuringJoin || mode == kCloseDuringConversion || mode == kCloseWhileBusy) {
        QApplication application(argc, argv);
        return CloseInTheMiddle(mode, QCoreApplication::arguments().mid(2));
    }
    SettingsSandbox sandbox;
    QApplication application(argc, argv);
    TestStartup test(sandbox);
    return QTest::qExec(&test, argc, argv);
}

#include "test_startup.moc"
