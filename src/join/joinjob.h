#pragma once

// C++
#include <optional>

// Qt
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

// Local
#include "common/busystate.h"
#include "joinenvironment.h"
#include "joinoptions.h"
#include "joinoutcome.h"

namespace tessaline {

class ProgressDisplay;

// What the join job works with: the window supplies all of it, tests and benchmarks their own.
struct JoinJobPorts
{
    ProgressDisplay& progress;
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

// The join job behind "Start Joining": checks the list and the output folder, picks a free
// "joined" name, writes the image tool into a folder of the job's own, measures every listed file
// and plans the join, runs the plan's engine with progress, moves the result to the free name,
// removes the job's folder and says how it went. All of that runs on a thread of the job's own:
// start() returns at once, the job writes the progress display from its thread, and finished()
// brings the outcome. Failures inside its numbered steps are kept as error boxes in the outcome,
// and the job carries on to its end.
class JoinJob : public QObject
{
    Q_OBJECT

public:
    JoinJob(JoinJobPorts ports, JoinEnvironment environment);
    // Stops a running join and waits for its thread, which reads the stop token often.
    ~JoinJob() override;

    // Starts one join; location names the caller in its error boxes, as in
    // OperationLocation("Form1", "PushButton2_Click"). False, doing nothing, when a join runs already.
    bool start(const JoinRequest& request, const QString& location);
    // Sets the stop token: measuring and converting end, the tool is ended, and the job's folder and
    // the unfinished picture are removed; finished() then brings a stopped outcome. Does nothing
    // when no join runs.
    void stop();

    bool inProgress() const;
    const JoinEnvironment& environment() const { return m_environment; }

signals:
    // The join has ended and the busy state has let go of it.
    void finished(const tessaline::JoinOutcome& outcome);

private:
    void end();

    JoinJobPorts m_ports;
    JoinEnvironment m_environment;
    std::optional<BusyState::Hold> m_joining;
    // One thread for the running join; its pool outlives the watcher that follows it.
    QThreadPool m_thread;
    QFutureWatcher<JoinOutcome> m_running;
};

} // namespace tessaline
