// Qt
#include <QCoreApplication>
#include <QTest>

// Local
#include "program/samplefiles.h"
#include "program/settingsstore.h"
#include "common/guardedsteps.h"
#include "common/scramble.h"
#include "support/settingssandbox.h"
#include "support/joinfakes.h"
#include "support/programfolder.h"
#include "support/recordingdialogs.h"

using namespace tessaline;

namespace {
// The exact wording each load is expected to ask. Comparing `dialogs.questions` against copies of
// it checks both how many times the question was asked and its text.
const QString kQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that you can view them "
    "before working with them)?");
}

class TestSampleFiles : public QObject
{
    Q_OBJECT

public:
    // The sandbox is held by reference and shared by every test slot, so it must outlive this
    // object.
    explicit TestSampleFiles(SettingsSandbox& sandbox) : m_sandbox(sandbox) {}

private slots:
    // Runs before each test slot. Clearing the sandbox drops any Snapshot an earlier test stored,
    // so `listIsMissing()` and `linesOnDisk()` start from nothing.
    void init() { m_sandbox.clear(); }

    void everyFileOfTheFolderIsASample()
    {
        ProgramFolder program;
        // Every file counts as a sample, hidden or not, whatever its extension or case. The order
        // checked below is by name ignoring case: ".hidden", "a.jpg", "B.JPG", "c no extension",
        // "d.txt". A case-sensitive order would put "B.JPG" before "a.jpg".
        const QStringList expected{program.addSample(QStringLiteral(".hidden")),
                                   program.addSample(QStringLiteral("a.jpg")),
                                   program.addSample(QStringLiteral("B.JPG")),
                                   program.addSample(QStringLiteral("c no extension")),
                                   program.addSample(QStringLiteral("d.txt"))};
        // A file in a sub-folder is not a sample, so it is left out of `expected`.
        program.addSample(QStringLiteral("sub/e.jpg"));
        SettingsStore store;
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        SampleFiles samples(program.path(), store, dialogs, desktop);
        // Nothing has been stored yet, so the list counts as missing until `BuildSampleList` runs.
        QVERIFY(samples.listIsMissing());

        samples.BuildSampleList();
        QVERIFY(!samples.listIsMissing());
        // The list is stored under the Snapshot key, scrambled with `kSampleKey`. Unscrambled, it
        // is the paths joined by '|'.
        const QString stored = store.readText(SettingFor(SettingKey::Snapshot));
        QCOMPARE(UnscrambleText(stored, QLatin1String(kSampleKey)), expected.join(QLatin1Char('|')));
        // The stored text must not show a plain file name; scrambling hides each name.
        QVERIFY(!stored.contains(QStringLiteral("a.jpg")));

        ListOfPaths list;
        // `ListOfPaths` positions start at 1, so position p holds `expected.at(p - 1)`.
        samples.LoadSampleFiles(list, m_progress);
        QCOMPARE(list.count(), int(expected.size()));
        for (int position = 1; position <= list.count(); ++position)
            QCOMPARE(list.text(position), expected.at(position - 1));
        QCOMPARE(dialogs.questions, QStringList{kQuestion});
        // With no answers queued in the recording dialogs, the folder is not opened after the
        // question.
        QVERIFY(desktop.openedFolders.isEmpty());
    }

    // A second load adds nothing, because every sample is already in the list. It still asks the
    // question, and only the "Yes" opens the folder.
    void loadingTwiceAddsOnceAndAsksTwice()
    {
        ProgramFolder program;
        program.addSample(QStringLiteral("one.jpg"));
        program.addSample(QStringLiteral("two.jpg"));
        SettingsStore store;
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        SampleFiles samples(program.path(), store, dialogs, desktop);
        samples.BuildSampleList();
        // Answers are used in order, one per question: "No" for the first load, "Yes" for the
        // second.
        dialogs.yesNoAnswers = {false, true};
        ListOfPaths list;
        RecordingProgress progress;
        samples.LoadSampleFiles(list, progress);
        samples.LoadSampleFiles(list, progress);
        QCOMPARE(list.count(), 2);
        // The first load reports its count ("2 files added."). The second reports that the samples
        // were already listed instead of adding duplicates.
        QCOMPARE(progress.texts, QStringList({QStringLiteral("2 files added."),
                                              QStringLiteral("No sample files added: they are in the list already.")}));
        QCOMPARE(dialogs.questions, QStringList({kQuestion, kQuestion}));
        QCOMPARE(desktop.openedFolders, QStringList{program.samplesFolder()});
    }

    // A system without a file manager: "Yes" must not end in nothing.
    void folderThatCannotBeOpenedIsSaid()
    {
        ProgramFolder program;
        program.addSample(QStringLiteral("one.jpg"));
        SettingsStore store;
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        // Makes every attempt to open a folder fail, as on a system with no file manager.
        desktop.foldersOpen = false;
        SampleFiles samples(program.path(), store, dialogs, desktop);
        samples.BuildSampleList();
        dialogs.yesNoAnswers = {true};
        ListOfPaths list;
        samples.LoadSampleFiles(list, m_progress);
        QCOMPARE(list.count(), 1);
        QCOMPARE(desktop.openedFolders, QStringList{program.samplesFolder()});
        // The attempt is still made, and the failure is then told. Its text gives the folder,
        // separated from the reason by two carriage returns.
        QCOMPARE(dialogs.messages, QStringList{"The folder could not be opened: no program to show folders was found."
                                               "\r\rThe sample pictures are in " + program.samplesFolder()});
    }

    // Duplicates are matched by exact path, case included. "PHOTO.JPG" already in the list does
    // not stop "Photo.jpg" from being added at position 2.
    void pathDifferingInCaseIsAddedAgain()
    {
        ProgramFolder program;
        const QString sample = program.addSample(QStringLiteral("Photo.jpg"));
        SettingsStore store;
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        SampleFiles samples(program.path(), store, dialogs, desktop);
        samples.BuildSampleList();
        const QString otherCase = program.samplesFolder() + QStringLiteral("PHOTO.JPG");
        ListOfPaths list({otherCase});
        samples.LoadSampleFiles(list, m_progress);
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.text(2), sample);
    }

    // Loading reads the list stored at build time and does not rescan the folder. A file deleted
    // since is skipped without any message or error, and a file added since is not loaded.
    void storedListIsLoadedNotTheFolder()
    {
        ProgramFolder program;
        const QString first = program.addSample(QStringLiteral("1.jpg"));
        const QString gone = program.addSample(QStringLiteral("2.jpg"));
        const QString third = program.addSample(QStringLiteral("3.jpg"));
        SettingsStore store;
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        SampleFiles samples(program.path(), store, dialogs, desktop);
        samples.BuildSampleList();
        QFile::remove(gone);
        program.addSample(QStringLiteral("0 added later.jpg"));
        ListOfPaths list;
        samples.LoadSampleFiles(list, m_progress);
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.text(1), first);
        QCOMPARE(list.text(2), third);
        QVERIFY(dialogs.messages.isEmpty() && dialogs.errors.isEmpty());
    }

    void noSamplesStoreAnEmptyList_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("empty folder") << true;
        QTest::newRow("no folder") << false;
    }
    // An empty samples folder and a missing one give the same result. An empty Snapshot is stored,
    // yet the list still counts as missing.
    void noSamplesStoreAnEmptyList()
    {
        QFETCH(bool, folderExists);
        ProgramFolder program;
        if (folderExists)
            QDir().mkpath(program.samplesFolder());
        SettingsStore store;
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        SampleFiles samples(program.path(), store, dialogs, desktop);
        samples.BuildSampleList();
        // The only key written is Snapshot, with an empty value.
        QCOMPARE(m_sandbox.linesOnDisk(), QStringList{QStringLiteral("Snapshot=")});
        QVERIFY(samples.listIsMissing());
        ListOfPaths list;
        samples.LoadSampleFiles(list, m_progress);
        QCOMPARE(list.count(), 0);
        // With nothing to add, the user is told where samples were looked for, and no question is
        // asked.
        QCOMPARE(dialogs.messages, QStringList{"No sample files added: there are none in " + program.samplesFolder()});
        QVERIFY(dialogs.questions.isEmpty());
    }

    // The list an earlier install stored names a build tree since removed: the samples of the same
    // names load from this program's folder, and where it has none the button says so.
    void listOfARemovedFolderLoadsThisProgramsSamples_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("samples installed") << true;
        QTest::newRow("no samples installed") << false;
    }
    // The inner scope ends `buildTree` before `program` is made. The stored list then names files
    // of a folder that no longer serves. Loading with `program.path()` finds the samples of the
    // same names in this program's folder.
    void listOfARemovedFolderLoadsThisProgramsSamples()
    {
        QFETCH(bool, installed);
        SettingsStore store;
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        {
            ProgramFolder buildTree;
            buildTree.addSample(QStringLiteral("a.jpg"));
            buildTree.addSample(QStringLiteral("b.jpg"));
            // A temporary `SampleFiles` is enough here: it only writes the stored list into the
            // shared store.
            SampleFiles(buildTree.path(), store, dialogs, desktop).BuildSampleList();
        }
        ProgramFolder program;
        QStringList expected;
        if (installed)
            expected << program.addSample(QStringLiteral("a.jpg")) << program.addSample(QStringLiteral("b.jpg"));
        ListOfPaths list;
        SampleFiles(program.path(), store, dialogs, desktop).LoadSampleFiles(list, m_progress);
        QCOMPARE(list.paths(), expected);
        // The question about opening the folder is asked only when samples were added.
        QCOMPARE(dialogs.questions, installed ? QStringList{kQuestion} : QStringList());
        QCOMPARE(dialogs.messages, installed ? QStringList()
                                             : QStringList{"No sample files added: there are none in "
                                                           + program.samplesFolder()});
    }

    // The scrambled list holds control codes and Latin-1 letters; the settings file must give
    // them back exactly, also for a program folder with spaces and non-ASCII letters.
    void nonAsciiProgramFolderSurvivesTheStore()
    {
        // The folder name mixes spaces, accented Latin letters and CJK characters. The sample name
        // adds ß and an emoji that needs a UTF-16 surrogate pair.
        ProgramFolder program(QStringLiteral("Bilder \u00e9t\u00e9 \u65e5\u672c-XXXXXX"));
        const QString sample = program.addSample(QStringLiteral("Stra\u00dfe \U0001F600.jpg"));
        {
            // Build and load use separate stores in separate scopes, so the load reads back what
            // the settings file kept rather than anything held in memory.
            SettingsStore store;
            RecordingDialogs dialogs;
            RecordingDesktop desktop;
            SampleFiles(program.path(), store, dialogs, desktop).BuildSampleList();
        }
        SettingsStore store;
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        ListOfPaths list;
        SampleFiles(program.path(), store, dialogs, desktop).LoadSampleFiles(list, m_progress);
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.text(1), sample);
    }

    void overLongListIsNotStored()
    {
        ProgramFolder program;
        const QString longName = QString(200, QLatin1Char('x'));
        // Each path is at least the folder length plus 200 characters long. Dividing the limit by
        // that and adding 2 guarantees the joined list exceeds the limit. For a limit of 1000 and
        // 250 characters per path: 1000 / 250 + 2 = 6 files, at least 1500 characters.
        const int files = int(kLongestScrambledText / (program.samplesFolder().size() + longName.size())) + 2;
        for (int i = 0; i < files; ++i)
            program.addSample(QString::number(i) + longName);
        SettingsStore store;
        RecordingDialogs dialogs;
        RecordingDesktop desktop;
        SampleFiles samples(program.path(), store, dialogs, desktop);
        // Building a list longer than `kLongestScrambledText` fails with `StepFailure`.
        QVERIFY_THROWS_EXCEPTION(StepFailure, samples.BuildSampleList());
        // On that failure nothing reaches the disk, not even an empty Snapshot.
        QCOMPARE(m_sandbox.linesOnDisk(), QStringList());
    }

private:
    SettingsSandbox& m_sandbox;
    // Shared by the slots that do not check progress texts. `loadingTwiceAddsOnceAndAsksTwice`
    // uses its own recorder so that texts from earlier tests cannot reach its comparison.
    RecordingProgress m_progress;
};

int main(int argc, char* argv[])
{
    // Runs this test class through `RunSandboxedTest` with a `QCoreApplication`, so no GUI
    // application object is made.
    return RunSandboxedTest<TestSampleFiles, QCoreApplication>(argc, argv);
}

#include "test_samplefiles.moc"
