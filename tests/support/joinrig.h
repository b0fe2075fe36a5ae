#pragma once

// C++
#include <optional>

// Qt
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// Local
#include "common/busystate.h"
#include "common/guardedsteps.h"
#include "join/joinjob.h"
#include "join/joinoptions.h"
#include "support/enginefixtures.h"
#include "support/folderprocesses.h"
#include "support/joinfakes.h"
#include "support/recordingdialogs.h"

namespace tessaline {

// Everything one join needs, with the temporary folder of the tool in a folder of its own.
struct JoinRig
{
    explicit JoinRig(const QString& outputFolder, int toolCycleMs = 0)
        : environment(JoinEnvironmentIn(temp.path(), toolCycleMs))
    {
        options.outputFolder = outputFolder;
        options.qualityMode = QualityMode::Fixed;
        QObject::connect(&busy, &BusyState::changed, [this](bool isBusy) { busyChanges << isBusy; });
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
            madeJob.emplace(JoinJobPorts{progress, busy}, environment);
        return *madeJob;
    }
    // Runs one join of the files with the options, waits for its end and shows its outcome, as the
    // window does; nothing when the job turned the request away.
    std::optional<JoinOutcome> run()
    {
        std::optional<JoinOutcome> result;
        const QMetaObject::Connection ended =
            QObject::connect(&job(), &JoinJob::finished, [&result](const JoinOutcome& ended) { result = ended; });
        const bool ran = job().start({files, options}, kLocation)
            && QTest::qWaitFor([&result] { return result.has_value(); }, kLongestJoinMs);
        QObject::disconnect(ended);
        if (!ran)
            return std::nullopt;
        outcome = result;
        GuardedSteps steps(dialogs, kLocation);
        ShowJoinOutcome(steps, dialogs, desktop, *outcome);
        return result;
    }
    // The file the last join wrote, or the name it planned when it wrote none.
    QString lastOutputPath() const
    {
        if (outcome && !outcome->outputPath.isEmpty())
            return outcome->outputPath;
        return outcome && outcome->plan ? outcome->plan->outputPath : QString();
    }
    // The plan of the last join, when it got as far as planning.
    const std::optional<JoinPlan>& lastPlan() const
    {
        static const std::optional<JoinPlan> none;
        return outcome ? outcome->plan : none;
    }
    // The JPEG quality and the command text of the last join's plan.
    int quality() const { return outcome && outcome->plan ? outcome->plan->quality : 0; }
    QString commandLine() const { return outcome && outcome->plan ? outcome->plan->command.text() : QString(); }
    QStringList tempFiles() const { return EntriesOf(temp.path()); }
    // What the last join left that it must not once it has ended, each as "what: which"; empty
    // when the output folder and the temporary folder hold nothing, no tool runs, the busy state
    // is idle and the bar is at rest.
    QStringList leftovers() const
    {
        QStringList left;
        for (const QString& entry : EntriesOf(options.outputFolder))
            left << QStringLiteral("in the output folder: ") + entry;
        for (const QString& entry : tempFiles())
            left << QStringLiteral("in the temporary folder: ") + entry;
        for (const pid_t tool : ProcessesRunningFrom(temp.path()))
            left << QStringLiteral("a tool process: %1").arg(tool);
        if (busy.isBusy())
            left << QStringLiteral("the busy state: busy");
        if (progress.value() != 0 || progress.text() != QStringLiteral("Progress Bar"))
            left << QStringLiteral("the bar: %1 at %2").arg(progress.text()).arg(progress.value());
        return left;
    }

    static constexpr int kLongestJoinMs = 240000;
    static inline const QString kLocation = OperationLocation(QStringLiteral("Form1"), QStringLiteral("PushButton2_Click"));
    QTemporaryDir temp;
    QTemporaryDir fakeFolder;
    JoinOptions options;
    QStringList files;
    RecordingProgress progress;
    RecordingDialogs dialogs;
    RecordingDesktop desktop;
    BusyState busy;
    // Every change of the busy state, as the window's pointer follows it.
    QList<bool> busyChanges;
    JoinEnvironment environment;
    std::optional<JoinJob> madeJob;
    std::optional<JoinOutcome> outcome;
};

} // namespace tessaline
