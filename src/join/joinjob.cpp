#include "joinjob.h"

// Qt
#include <QFile>
#include <QtConcurrent>

// Local
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "common/stoptoken.h"
#include "inputstaging.h"
#include "joinengine.h"
#include "joinplanner.h"
#include "joinrefusals.h"
#include "linebusyness.h"
#include "jpegquality.h"
#include "pendingoutput.h"
#include "picturemeasure.h"
#include "progressdisplay.h"

namespace tessaline {

namespace {
// What the bar reads when no join runs.
const QString kIdleText = QStringLiteral("Progress Bar");

// Read from the file the job opened, as the tool will read it; a stop ends the reading.
bool IsCutShort(const InputFile& file, const StopToken& stop)
{
    QFile device;
    return file.access() == InputAccess::Opened
        && device.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) && device.seek(0)
        && JpegIsCutShort(device, [&stop] { return !stop.requested(); });
}

// One join from its request to its outcome, on the job's thread. Its numbered steps keep their
// error boxes for the outcome.
class JoinWork
{
public:
    JoinWork(const JoinEnvironment& environment, const StopToken& stop, ProgressDisplay& progress, const QString& location)
        : m_environment(environment)
        , m_stop(stop)
        , m_progress(progress)
        , m_steps([this](const QString& text) { m_errorBoxes << text; }, location)
    {
    }

    JoinOutcome run(const JoinRequest& request)
    {
        JoinOutcome outcome = join(request);
        outcome.errorBoxes = m_errorBoxes;
        outcome.plan = m_plan;
        return outcome;
    }

private:
    JoinOutcome join(const JoinRequest& request);
    // Measures a listed file through the file the job opens for the engine.
    MeasuredInput measureOpened(const QString& path);
    JoinOutcome write(JoinEngine& engine, const QString& firstCandidate, bool exactName);

    const JoinEnvironment& m_environment;
    const StopToken& m_stop;
    ProgressDisplay& m_progress;
    QStringList m_errorBoxes;
    GuardedSteps m_steps;
    InputStaging m_staging;
    std::optional<JoinPlan> m_plan;
    // Listed JPEG files whose data ends before their end marker, for the closing message.
    QStringList m_cutShortFiles;
};
}

JoinJob::JoinJob(JoinJobPorts ports, JoinEnvironment environment)
    : m_ports(ports)
    , m_environment(std::move(environment))
{
    m_thread.setMaxThreadCount(1);
    connect(&m_running, &QFutureWatcher<JoinOutcome>::finished, this, &JoinJob::end);
}

JoinJob::~JoinJob()
{
    stop();
    m_running.waitForFinished();
}

bool JoinJob::inProgress() const
{
    return m_ports.busy.isJoining();
}

bool JoinJob::start(const JoinRequest& request, const QString& location)
{
    if (inProgress())
        return false;
    m_joining.emplace(m_ports.busy, BusyState::Work::Join);
    // What adding said is old news once a join starts, also one that is refused at once.
    if (m_ports.progress.text() != kIdleText)
        m_ports.progress.setText(kIdleText);
    m_running.setFuture(QtConcurrent::run(&m_thread, [this, request, location] {
        return JoinWork(m_environment, m_ports.busy.stopToken(), m_ports.progress, location).run(request);
    }));
    return true;
}

void JoinJob::stop()
{
    if (inProgress())
        m_ports.busy.requestStop();
}

void JoinJob::end()
{
    const JoinOutcome outcome = m_running.result();
    m_joining.reset();
    emit finished(outcome);
}

JoinOutcome JoinWork::join(const JoinRequest& request)
{
    PlanningPorts ports{&m_steps, &m_progress, &m_stop, [this](const QString& path) { return measureOpened(path); },
                        m_environment.toolSource};
    PlannedJoin planned = PlanRequest(request, m_environment, ports);
    if (planned.plan && !planned.refusal && !planned.plan->pages.isEmpty() && !CutAtQuietLines(*planned.plan, m_staging, CapacityFor(m_environment).memoryBytes, m_stop))
        planned.refusal = JoinOutcome::stopped();
    m_plan = planned.plan;
    const bool measured = planned.plan || (planned.refusal && planned.refusal->status == JoinOutcome::Status::Stopped);
    JoinOutcome outcome = planned.refusal.value_or(JoinOutcome::failed(kCouldNotJoin));
    if (!planned.refusal) {
        const std::unique_ptr<JoinEngine> engine = EngineFor(*m_plan, m_environment);
        if (const std::optional<Failure> failure = engine->prepare(m_steps))
            outcome = JoinOutcome::failed(kCouldNotJoin + failure->message);
        else
            m_steps.run(198, [&] { outcome = write(*engine, planned.firstCandidate, !request.outputPath.isEmpty()); });
        // What the engine wrote and used goes with the job's folder.
        m_steps.run(202, [&] { engine->remove(); });
    }
    if (measured) {
        m_steps.run(206, [&] { m_progress.setValue(0); });
        m_steps.run(208, [&] { m_progress.setText(kIdleText); });
    }
    return outcome;
}

MeasuredInput JoinWork::measureOpened(const QString& path)
{
    const InputFile& file = m_staging.open(path);
    MeasuredInput input = MeasureInput(file);
    if (file.access() == InputAccess::Opened)
        input.openedPath = QStringLiteral("/proc/self/fd/%1").arg(file.descriptor());
    input.toolArgument = InputStaging::argumentFor(file, input.format);
    if (IsCutShort(file, m_stop))
        m_cutShortFiles << path;
    return input;
}

JoinOutcome JoinWork::write(JoinEngine& engine, const QString& firstCandidate, bool exactName)
{
    Expected<PendingOutput> pending = PendingOutput::Open(engine.jobFolder(), FolderOf(firstCandidate), m_plan->pages.size());
    if (!pending)
        return JoinOutcome::failed(kCouldNotJoin + pending.failure().message);
    EngineResult result = engine.write(*m_plan, m_staging, *pending, m_stop, m_progress);
    const qint64 maxBytes = m_plan->options.maxBytes;
    // WebP at the quality chosen did not fit: libwebp searches for the size in a second run.
    if (result.status == EngineResult::Status::Written && maxBytes > 0 && pending->pictureBytes() > maxBytes
        && m_plan->sizeAimedCommand) {
        JoinPlan aimed = *m_plan;
        aimed.command = *m_plan->sizeAimedCommand;
        result = engine.write(aimed, m_staging, *pending, m_stop, m_progress);
    }
    if (result.status == EngineResult::Status::Stopped)
        return JoinOutcome::stopped();
    if (result.status == EngineResult::Status::Failed)
        return JoinOutcome::failed(kCouldNotJoin + result.failure);
    // The tool writes quality 1 when no quality fits the limit: nothing of it reaches the output folder.
    if (maxBytes > 0 && pending->pictureBytes() > maxBytes) {
        JoinOutcome refused = JoinOutcome::refused(SizeLimitRefusal(*m_plan, pending->pictureBytes()));
        refused.fittingSide = FittingSide(*m_plan, pending->pictureBytes());
        return refused;
    }
    const Expected<QStringList> written =
        exactName ? pending->moveToExactName(firstCandidate) : pending->moveToFreeName(firstCandidate);
    if (!written)
        return JoinOutcome::failed(kCouldNotJoin + written.failure().message);
    JoinOutcome done = JoinOutcome::done(written->first(), m_cutShortFiles + result.damagedInputs,
                                         m_plan->engine == JoinEngineKind::Lossless, m_plan->options.format,
                                         m_plan->pages.isEmpty() ? QStringList() : *written);
    if (maxBytes > 0 && m_plan->options.format == OutputFormat::Jpeg)
        done.limitedQuality = QualityFromQuantTables(written->first());
    QStringList paths;
    for (const MeasuredInput& input : std::as_const(m_plan->inputs))
        paths << input.path;
    done.message += UntrimmedPairsNote(m_plan->seams, paths);
    return done;
}

} // namespace tessaline
