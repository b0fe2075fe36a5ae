#include "joinjob.h"

// C++
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>

// POSIX
#include <sys/stat.h>

// Qt
#include <QDir>
#include <QtConcurrent>
#include <QFile>
#include <QFileInfo>

// Local
#include "common/busystate.h"
#include "common/stoptoken.h"
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "imagetool.h"
#include "inputstaging.h"
#include "joinoptions.h"
#include "joinquality.h"
#include "joinrefusals.h"
#include "jpegquality.h"
#include "pendingoutput.h"
#include "picturemeasure.h"
#include "profileconversion.h"
#include "progressdisplay.h"
#include "toolrunner.h"

namespace tessaline {

namespace {
const QString kOutputName = QStringLiteral("joined.jpg");

// What the bar reads when no join runs.
const QString kIdleText = QStringLiteral("Progress Bar");

// The tool reads "name:..." in a relative path as a format prefix; it gets absolute paths only.
QString AbsoluteFolder(const QString& folder)
{
    return QFileInfo(folder).absoluteFilePath();
}

QString FailureText(const ToolRunResult& result)
{
    QString reason;
    if (result.killedBySystem)
        reason = QStringLiteral("The system stopped the image tool: there was not enough memory for this join.");
    else if (result.crashed)
        reason = QStringLiteral("The image tool crashed.");
    else if (result.exitCode == 0)
        reason = QStringLiteral("The image tool wrote no picture.");
    else if (IsLaunchFailureCode(result.exitCode))
        reason = QStringLiteral("The image tool could not be started (error 0x%1).").arg(unsigned(result.exitCode), 0, 16);
    else
        reason = QStringLiteral("The image tool ended with exit code %1.").arg(result.exitCode);
    QString text = kCouldNotJoin + reason;
    if (!result.errorText.isEmpty())
        text += QStringLiteral("\r\n\r\n") + result.errorText;
    return text;
}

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
    JoinOutcome joinInFolder(const JoinRequest& request);
    JoinOutcome measureAndRun(const JoinRequest& request, const ImageToolFiles& toolFiles, const QString& output,
                              const QString& firstCandidate);
    QString freeOutputPath(QString path);
    // False when the join was stopped while measuring.
    bool measure(const JoinRequest& request, InputStaging& staging, QList<MeasuredInput>& inputs,
                 QStringList& toolArguments);
    void takeQualityFrom(const JoinOptions& options, const MeasuredInput& input);
    JoinOutcome runPlan(const JoinPlan& plan, const InputStaging& staging, const ImageToolFiles& toolFiles,
                        const QString& firstCandidate, bool exactName);

    const JoinEnvironment& m_environment;
    const StopToken& m_stop;
    ProgressDisplay& m_progress;
    QStringList m_errorBoxes;
    GuardedSteps m_steps;
    int m_quality = 0;
    std::optional<JoinPlan> m_plan;
    // Listed JPEG files whose data ends before their end marker, for the closing message.
    QStringList m_cutShortFiles;
};
}

QString OutputFolderOf(const JoinRequest& request)
{
    // "~" and "~/..." typed into the box mean the home folder.
    return request.outputPath.isEmpty() ? ExpandHome(request.options.outputFolder, QDir::homePath())
                                        : QFileInfo(request.outputPath).absolutePath();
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
    if (m_steps.test(104, [&] { return request.files.isEmpty(); }))
        return JoinOutcome::refused(kNoFilesAdded, 214);
    if (m_steps.test(106, [&] { return !FolderExists(OutputFolderOf(request)); }))
        return JoinOutcome::refused(kFolderDoesNotExist, 212);
    for (const QString& refusal : {TakenOutputRefusal(request.outputPath), NonRegularEntriesRefusal(request.files)}) {
        if (!refusal.isEmpty())
            return JoinOutcome::refused(refusal);
    }
    return joinInFolder(request);
}

JoinOutcome JoinWork::joinInFolder(const JoinRequest& request)
{
    const JoinOptions& options = request.options;
    QString firstCandidate;
    if (!request.outputPath.isEmpty())
        firstCandidate = NormalizePath(QFileInfo(request.outputPath).absoluteFilePath());
    else if (m_steps.test(110, [&] { return options.outputMode == OutputMode::ThisFolder; }))
        m_steps.run(112, [&] {
            firstCandidate = NormalizePath(AbsoluteFolder(OutputFolderOf(request)) + NativeSeparator() + kOutputName);
        });
    else
        m_steps.run(116, [&] {
            firstCandidate = NormalizePath(AbsoluteFolder(FolderOf(request.files.first())) + NativeSeparator() + kOutputName);
        });
    QString output = request.outputPath.isEmpty() ? freeOutputPath(firstCandidate) : firstCandidate;
    m_steps.run(126, [&] { output = NormalizePath(output); });
    // "joined" + counter + ".jpg" grows with each name taken: past the file system's limit no name is left.
    if (request.outputPath.isEmpty() && !NameFitsFolder(output))
        return JoinOutcome::refused(NoFreeNameRefusal(QFileInfo(output).absolutePath()));
    m_plan.reset();

    ImageToolFiles toolFiles(m_environment);
    JoinOutcome outcome;
    // Without its own folder and files the tool never runs: it would read what others put there.
    if (toolFiles.provision(m_steps))
        outcome = measureAndRun(request, toolFiles, output, firstCandidate);
    else
        outcome = JoinOutcome::failed(kCouldNotJoin + toolFiles.failure());
    // The tool, its configuration and what it wrote go with the job's folder.
    m_steps.run(202, [&] { toolFiles.remove(); });
    m_steps.run(206, [&] { m_progress.setValue(0); });
    m_steps.run(208, [&] { m_progress.setText(kIdleText); });
    return outcome;
}

JoinOutcome JoinWork::measureAndRun(const JoinRequest& request, const ImageToolFiles& toolFiles,
                                   const QString& output, const QString& firstCandidate)
{
    InputStaging staging;
    QList<MeasuredInput> inputs;
    QStringList toolArguments;
    if (!measure(request, staging, inputs, toolArguments))
        return JoinOutcome::stopped();
    m_steps.run(190, [&] { m_progress.setText(QStringLiteral("Processing: joining files... ")); });
    m_steps.run(196, [&] {
        m_plan = PlanJoin(inputs, request.options, m_quality, output, toolFiles.toolPath(), toolArguments);
    });
    if (!m_plan)
        return JoinOutcome::failed(kCouldNotJoin);
    JoinOutcome outcome = JoinOutcome::failed(kCouldNotJoin);
    m_steps.run(198, [&] { outcome = runPlan(*m_plan, staging, toolFiles, firstCandidate, !request.outputPath.isEmpty()); });
    return outcome;
}

// "joined.jpg", then joined1.jpg, joined12.jpg, joined123.jpg: each candidate grows from the last.
QString JoinWork::freeOutputPath(QString path)
{
    int counter = 1;
    while (m_steps.test(120, [&] { return EntryExists(path); })) {
        m_steps.run(122, [&] { path = NextOutputCandidate(path, counter); });
        ++counter;
    }
    return path;
}

bool JoinWork::measure(const JoinRequest& request, InputStaging& staging,
                      QList<MeasuredInput>& inputs, QStringList& toolArguments)
{
    const qsizetype count = request.files.size();
    m_cutShortFiles.clear();
    for (qsizetype i = 0; i < count; ++i) {
        const QString& path = request.files.at(i);
        m_steps.run(162, [&] { m_progress.setValue(double(i + 1) / double(count) * 100.0); });
        m_steps.run(164, [&] { m_progress.setText(QStringLiteral("Processing: ") + FileNameOf(path)); });
        if (m_stop.requested())
            return false;
        const InputFile& file = staging.open(path);
        MeasuredInput input = MeasureInput(file);
        if (file.access() == InputAccess::Opened)
            input.openedPath = QStringLiteral("/proc/self/fd/%1").arg(file.descriptor());
        if (IsCutShort(file, m_stop))
            m_cutShortFiles << path;
        takeQualityFrom(request.options, input);
        m_steps.run(186, [&] {
            toolArguments << InputStaging::argumentFor(file, input.format);
            inputs << input;
        });
    }
    return true;
}

void JoinWork::takeQualityFrom(const JoinOptions& options, const MeasuredInput& input)
{
    // The numbered steps the error box reports; the rule itself is QualityAfter's, which a dry run
    // of the command line shares.
    if (m_steps.test(170, [&] { return options.qualityMode == QualityMode::Fixed; })) {
        m_steps.run(172, [&] { m_quality = options.fixedQuality; });
        return;
    }
    if (!m_steps.test(176, [&] { return input.storedSize.isValid(); })) {
        m_steps.run(184, [&] { m_quality = options.fixedQuality; });
        return;
    }
    m_steps.run(178, [&] { m_quality = QualityAfter(m_quality, options, input); });
}

JoinOutcome JoinWork::runPlan(const JoinPlan& plan, const InputStaging& staging, const ImageToolFiles& toolFiles,
                             const QString& firstCandidate, bool exactName)
{
    // Each input as the job opened it, which is what the tool reads: an entry swapped for a named
    // pipe after the list was checked is refused here.
    QString refusal = MissingFilesRefusal(plan.inputs);
    if (refusal.isEmpty())
        refusal = PlanRefusal(plan, toolFiles.capacity(), m_environment.temporaryFolder);
    if (!refusal.isEmpty())
        return JoinOutcome::refused(refusal);
    const std::optional<ToolCommand> command =
        ConvertProfiledInputs(plan, toolFiles.jobFolder(), m_stop);
    if (!command)
        return JoinOutcome::stopped();
    std::optional<PendingOutput> pending;
    try {
        pending.emplace(toolFiles.jobFolder(), FolderOf(firstCandidate));
    } catch (const StepFailure& failure) {
        return JoinOutcome::failed(kCouldNotJoin + failure.description());
    }
    ToolRunner runner(toolFiles.toolEnvironment(), toolFiles.folder(), m_environment.toolCycleMs);
    runner.runIn(toolFiles.jobFolder().descriptor(), staging.descriptors());
    const ToolCommand toolCommand = command->writingTo(PendingOutput::toolPath()).runningAs(QLatin1String(kToolRunName));
    ToolRunResult result = runner.RunToolAndWait(toolCommand, m_progress, m_progress.text(),
                                                 m_progress.value(), int(plan.inputs.size()), m_stop);
    if (m_stop.requested())
        return JoinOutcome::stopped();
    if (result.succeeded() && pending->holdsPicture()) {
        try {
            const QString written =
                exactName ? pending->moveToExactName(firstCandidate) : pending->moveToFreeName(firstCandidate);
            return JoinOutcome::done(written, m_cutShortFiles);
        } catch (const StepFailure& failure) {
            return JoinOutcome::failed(kCouldNotJoin + failure.description());
        }
    }
    result.errorText = staging.withOriginalNames(result.errorText.replace(PendingOutput::toolPath(), plan.outputPath));
    return JoinOutcome::failed(FailureText(result));
}

} // namespace tessaline
