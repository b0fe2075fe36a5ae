#pragma once

// C++
#include <optional>

// Qt
#include <QString>
#include <QStringList>

// Local
#include "joinenvironment.h"
#include "joinoptions.h"
#include "joinoutcome.h"
#include "joinplan.h"

namespace tessaline {

class BusyState;
class Dialogs;
class GuardedSteps;
class ImageToolFiles;
class InputStaging;
class PendingOutput;
class ProgressDisplay;
class ToolRunner;

// What the join job works with: the window supplies all of it, tests and benchmarks their own.
struct JoinJobPorts
{
    ProgressDisplay& progress;
    Dialogs& dialogs;
    BusyState& busy;
};

// One join asked for: the files in join order and the options, both as they were when it started.
struct JoinRequest
{
    QStringList files;
    JoinOptions options;
    // When set, the joined picture gets exactly this name, or the join is refused when it is taken;
    // otherwise the first free "joined" name in the folder the options pick.
    QString outputPath = {};
};

// The folder the request writes into: that of its exact name, or the one the options pick.
QString OutputFolderOf(const JoinRequest& request);

// JPEG stores each side of a picture in 16 bits, and libjpeg refuses sides above this.
inline constexpr int kMaxJpegSide = 65500;

// What the image tool holds at most for each pixel of the joined picture: the pictures as read and
// the joined one, each at 8 bytes a pixel.
inline constexpr qint64 kToolBytesPerPixel = 16;

// The join job behind "Start Joining": checks the list and the output folder, picks a free
// "joined" name, writes the image tool into a folder of the job's own, measures every listed file
// and plans the join, runs the plan's command with progress, moves the result to the free name,
// removes the job's folder and says how it went. Failures inside its numbered steps show the
// error box and the job carries on to its end.
class JoinJob
{
public:
    // location names the caller in the error box, as in OperationLocation("Form1", "PushButton2_Click").
    JoinJob(JoinJobPorts ports, JoinEnvironment environment, QString location);

    // Runs one join to its end; nothing when a join is already running (the request is ignored).
    std::optional<JoinOutcome> run(const JoinRequest& request);
    // Stops the running join at once: measuring ends, the tool is ended, and the job's folder and
    // the unfinished picture are removed; run() then returns a stopped outcome. Called while run()
    // waits; does nothing when no join runs.
    void stop();

    bool inProgress() const;
    const JoinEnvironment& environment() const { return m_environment; }
    // The plan of the last join that got as far as planning.
    const std::optional<JoinPlan>& lastPlan() const { return m_lastPlan; }

private:
    JoinOutcome join(GuardedSteps& steps, const JoinRequest& request);
    JoinOutcome measureAndRun(GuardedSteps& steps, const JoinRequest& request, const ImageToolFiles& toolFiles,
                              const QString& output, const QString& firstCandidate);
    QString freeOutputPath(GuardedSteps& steps, QString path) const;
    // False when the join was stopped while measuring.
    bool measure(GuardedSteps& steps, const JoinRequest& request, InputStaging& staging,
                 QList<MeasuredInput>& inputs, QStringList& toolArguments);
    void takeQualityFrom(GuardedSteps& steps, const JoinOptions& options, const MeasuredInput& input);
    JoinOutcome runPlan(const JoinPlan& plan, const InputStaging& staging, const ImageToolFiles& toolFiles,
                        const QString& firstCandidate, bool exactName);

    JoinJobPorts m_ports;
    JoinEnvironment m_environment;
    QString m_location;
    bool m_stopRequested = false;
    int m_quality = 0;
    std::optional<JoinPlan> m_lastPlan;
    // Listed JPEG files whose data ends before their end marker, for the closing message.
    QStringList m_cutShortFiles;
    // The running tool, which stop() ends.
    const ToolRunner* m_runner = nullptr;
};

} // namespace tessaline
