// C++
#include <csignal>

// Qt
#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QProcessEnvironment>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

// Local
#include "app/form1.h"
#include "app/homepage.h"
#include "app/samplefiles.h"
#include "app/settingsstore.h"
#include "common/busystate.h"
#include "common/eventpump.h"
#include "common/scramble.h"
#include "filelist/filelist.h"
#include "settingssandbox.h"
#include "support/programfolder.h"
#include "support/recordingdialogs.h"
#include "support/scriptedrandom.h"
#include "support/testpictures.h"

namespace {
const QString kCloseDuringJoin = QStringLiteral("--close-during-join");
const QString kCloseWhileBusy = QStringLiteral("--close-while-busy");
// A child that comes back from the operation instead of ending at once.
constexpr int kDidNotEnd = 3;

QString ErrorLocation(int step)
{
    return QStringLiteral("in Plivane2021/08/31.Form1.Form_Load at line %1\r\r").arg(step);
}

// The child side of closingEndsAtOnce: closes the window as soon as the join's tool runs, or
// in the middle of a busy operation, and reports kDidNotEnd if the program is still there after.
int CloseInTheMiddle(const QString& mode, const QStringList& arguments)
{
    RecordingDialogs dialogs;
    RecordingDesktop desktop;
    ScriptedRandom random;
    Form1 form(dialogs, desktop, random, JoinEnvironment::FromVariables(QProcessEnvironment::systemEnvironment()),
               arguments.value(0));
    form.Form_Load();
    if (mode == kCloseWhileBusy) {
        const BusyState::Hold scanning(form.busyState(), BusyState::Work::Scan);
        QTimer::singleShot(0, &form, &QWidget::close);
        QElapsedTimer scan;
        scan.start();
        while (scan.elapsed() < 10000)
            PumpEvents();
        return kDidNotEnd;
    }
    const QString toolStarted = arguments.value(1);
    form.Text1->setText(arguments.value(2));
    for (const QString& input : arguments.mid(3))
        form.fileList().append(input);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (QFile::exists(toolStarted))
            form.close();
    });
    poll.start(20);
    form.PushButton2->click();
    return kDidNotEnd;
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
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        ScriptedRandom random;
        Form1 form(dialogs, desktop, random, {}, program.path());
        form.Form_Load();
        QVERIFY2(dialogs.errors.isEmpty(), qPrintable(dialogs.errors.join(QLatin1Char('\n'))));
        QCOMPARE(form.fileList().count(), 0);
        QCOMPARE(UnscrambleText(SettingsStore().readText(u"Snapshot", QString()), QLatin1String(kSampleKey)),
                 samples.join(QLatin1Char('|')));
        QCOMPARE(form.windowTitle(), QStringLiteral("Tessaline"));
        QVERIFY(!form.windowIcon().isNull());
        QCOMPARE(form.ListView1->headerItem()->text(0), QStringLiteral("JPG File(s)"));

        // A later start keeps the stored list, also when the folder changed since.
        QFile::remove(samples.at(1));
        Form1 later(dialogs, desktop, random, {}, program.path());
        later.Form_Load();
        later.PushButton7->click();
        QCOMPARE(later.fileList().count(), 1);
        QCOMPARE(later.fileList().text(1), samples.at(0));
        QCOMPARE(dialogs.questions.size(), 1);
        QVERIFY(dialogs.errors.isEmpty());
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
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        ScriptedRandom random;
        Form1 form(dialogs, desktop, random, {}, program.path());
        form.Form_Load();
        QCOMPARE(dialogs.errors.size(), 2);
        QVERIFY(dialogs.errors.at(0).startsWith(QStringLiteral("Overflow\r\n") + ErrorLocation(108)));
        QVERIFY(dialogs.errors.at(1).startsWith(QStringLiteral("Overflow\r\n") + ErrorLocation(128)));
        QCOMPARE(SettingsStore().readText(u"Snapshot", QString()), QString());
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
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        ScriptedRandom random;
        random.draws = {draw};
        Form1 form(dialogs, desktop, random, {}, program.path());
        form.Form_Load();
        QCOMPARE(random.requests, (QList<QPair<int, int>>{{1, 100}}));
        QCOMPARE(desktop.openedAddresses,
                 opened ? QStringList{QUrl::fromLocalFile(program.path() + QStringLiteral("/tessaline.html")).toString()}
                        : QStringList());
        QVERIFY(desktop.openedFolders.isEmpty());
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
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        ScriptedRandom random;
        Form1 form(dialogs, desktop, random, {}, program.path());
        form.Form_Load();
        QVERIFY(dialogs.errors.isEmpty());
        QCOMPARE(form.SkinFramework1.loaded(), skinned);
        QCOMPARE(form.styleSheet(), skinned ? QString::fromUtf8(styleSheet) : QString());
        QCOMPARE(form.SkinFramework1.optionFlags & 1, skinned ? 1 : 0);
        const QColor background = skinned ? form.palette().color(QPalette::Button) : QColor(Qt::white);
        QCOMPARE(form.palette().color(QPalette::Window), background);
        QCOMPARE(form.Frame5->palette().color(QPalette::Window), background);
    }

    void sampleButtonWorksWhileBusy()
    {
        ProgramFolder program;
        const QString sample = program.addSample(QStringLiteral("busy.jpg"));
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        ScriptedRandom random;
        Form1 form(dialogs, desktop, random, {}, program.path());
        form.Form_Load();
        const BusyState::Hold join(form.busyState(), BusyState::Work::Join);
        dialogs.yesNoAnswers = {true};
        form.PushButton7->click();
        QCOMPARE(form.fileList().count(), 1);
        QCOMPARE(form.fileList().text(1), sample);
        QCOMPARE(desktop.openedFolders, QStringList{program.samplesFolder()});
        QCOMPARE(form.shape(), PointerShape::Busy);
    }

    void sampleButtonReportsAFailure()
    {
        m_sandbox.plant(QStringLiteral("Snapshot"), QString(kLongestScrambledText + 1, QLatin1Char('a')));
        ProgramFolder program;
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        ScriptedRandom random;
        Form1 form(dialogs, desktop, random, {}, program.path());
        form.Form_Load();
        form.PushButton7->click();
        QCOMPARE(dialogs.errors.size(), 1);
        QVERIFY(dialogs.errors.first().startsWith(
            QStringLiteral("Overflow\r\nin Plivane2021/08/31.Form1.PushButton7_Click at line 100\r\r")));
        QVERIFY(dialogs.questions.isEmpty());
    }

    void closingEndsAtOnce_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("during a join") << kCloseDuringJoin;
        QTest::newRow("while busy, as in a folder scan") << kCloseWhileBusy;
    }
    void closingEndsAtOnce()
    {
        QFETCH(QString, mode);
        ProgramFolder program;
        QTemporaryDir temp, work, config;
        const QString toolStarted = work.filePath(QStringLiteral("tool started"));
        // A tool that says it runs, then takes far longer than the test waits.
        const QString slowTool = work.filePath(QStringLiteral("slow-convert"));
        QFile script(slowTool);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho $$ > '" + QFile::encodeName(toolStarted) + "'\nexec sleep 60\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QStringList inputs{MakeJpeg(work.filePath(QStringLiteral("a.jpg")), QSize(40, 30)),
                                 MakeJpeg(work.filePath(QStringLiteral("b.jpg")), QSize(40, 30))};

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TEMP"), temp.path());
        environment.insert(QStringLiteral("TESSALINE_IMAGE_TOOL"), slowTool);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    QStringList{mode, program.path(), toolStarted, work.path()} + inputs);
        const bool ended = child.waitForFinished(30000);
        QFile started(toolStarted);
        if (started.open(QIODevice::ReadOnly))
            ::kill(started.readAll().trimmed().toInt(), SIGKILL); // the orphaned tool: not ours to wait for
        if (!ended)
            child.kill();
        QVERIFY(ended);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        if (mode == kCloseDuringJoin)
            QVERIFY(started.exists());
        QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

private:
    SettingsSandbox& m_sandbox;
};

int main(int argc, char* argv[])
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == kCloseDuringJoin || mode == kCloseWhileBusy) {
        QApplication application(argc, argv);
        return CloseInTheMiddle(mode, QCoreApplication::arguments().mid(2));
    }
    SettingsSandbox sandbox;
    QApplication application(argc, argv);
    TestStartup test(sandbox);
    return QTest::qExec(&test, argc, argv);
}

#include "test_startup.moc"
