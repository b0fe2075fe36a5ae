#pragma once

// C++
#include <optional>

// Qt
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QThreadPool>

// Local
#include "common/busystate.h"
#include "joinenvironment.h"
#include "joinoutcome.h"
#include "joinrequest.h"

namespace tessaline {

class ProgressDisplay;

// What the join job works with: the window supplies all of it, tests and benchmarks their own.
struct JoinJobPorts
{
    ProgressDisplay& progress;
    BusyState& busy;
};

// The join job behind "Start Joining": plans the request (checks the list and the output folder,
// picks a free "joined" name, measures every listed file through the file it opens for the
// engine), has the plan's engine write the picture into a folder of the job's own, moves it to the
// free name, removes the job's folder and says how it went. All of that runs on a thread of the job's own:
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

    // Starts one join; location names the caller in its error boxes (see OperationLocation).
    // False, doing nothing, when a join runs already.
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
