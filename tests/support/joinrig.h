#pragma once

// C++
#include <optional>

// Qt
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Local
#include "common/busystate.h"
#include "common/guardedsteps.h"
#include "join/joinjob.h"
#include "join/joinoptions.h"
#include "support/enginefixtures.h"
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
            madeJob.emplace(JoinJobPorts{progress, dialogs, busy}, environment, kLocation);
        return *madeJob;
    }
    // Runs one join of the files with the options and shows its outcome, as the window does;
    // nothing when the job turned the request away.
    std::optional<JoinOutcome> run()
    {
        std::optional<JoinOutcome> result = job().run({files, options});
        if (!result)
            return result;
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
        return madeJob && madeJob->lastPlan() ? madeJob->lastPlan()->outputPath : QString();
    }
    // The JPEG quality and the command text of the last join's plan.
    int quality() const { return madeJob->lastPlan() ? madeJob->lastPlan()->quality : 0; }
    QString commandLine() const { return madeJob->lastPlan() ? madeJob->lastPlan()->command.text() : QString(); }
    QStringList tempFiles() const { return EntriesOf(temp.path()); }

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
