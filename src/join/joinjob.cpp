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
#include <QFile>
#include <QFileInfo>

// Local
#include "common/busystate.h"
#include "common/eventpump.h"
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

// Read from the file the job opened, as the tool will read it.
bool IsCutShort(const InputFile& file, const std::function<bool()>& keepReading)
{
    QFile device;
    return file.access() == InputAccess::Opened
        && device.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) && device.seek(0)
        && JpegIsCutShort(device, keepReading);
}
}

QString OutputFolderOf(const JoinRequest& request)
{
    // "~" and "~/..." typed into the box mean the home folder.
    return request.outputPath.isEmpty() ? ExpandHome(request.options.outputFolder, QDir::homePath())
                                        : QFileInfo(request.outputPath).absolutePath();
}

JoinJob::JoinJob(JoinJobPorts ports, JoinEnvironment environment, QString location)
    : m_ports(ports)
    , m_environment(std::move(environment))
    , m_location(std::move(location))
{
}

bool JoinJob::inProgress() const
{
    return m_ports.busy.isJoining();
}

std::optional<JoinOutcome> JoinJob::run(const JoinRequest& request)
{
    if (inProgress())
        return std::nullopt;
    GuardedSteps steps(m_ports.dialogs, m_location);
    std::optional<BusyState::Hold> joining;
    // Each job starts from its own estimates, so one high-quality join does not raise the next.
    steps.run(102, [&] {
        joining.emplace(m_ports.busy, BusyState::Work::Join);
        m_stopRequested = false;
        m_quality = 0;
        // What adding said is old news once a join starts, also one that is refused at once.
        if (m_ports.progress.text() != kIdleText)
            m_ports.progress.setText(kIdleText);
    });
    if (steps.test(104, [&] { return request.files.isEmpty(); }))
        return JoinOutcome::refused(kNoFilesAdded, 214);
    if (steps.test(106, [&] { return !FolderExists(OutputFolderOf(request)); }))
        return JoinOutcome::refused(kFolderDoesNotExist, 212);
    if (const QString refusal = TakenOutputRefusal(request.outputPath); !refusal.isEmpty())
        return JoinOutcome::refused(refusal);
    if (const QString refusal = NonRegularEntriesRefusal(request.files); !refusal.isEmpty())
        return JoinOutcome::refused(refusal);
    return join(steps, request);
}

void JoinJob::stop()
{
    if (!inProgress())
        return;
    m_stopRequested = true;
    if (m_runner)
        m_runner->stop();
}

JoinOutcome JoinJob::join(GuardedSteps& steps, const JoinRequest& request)
{
    const JoinOptions& options = request.options;
    QString firstCandidate;
    if (!request.outputPath.isEmpty())
        firstCandidate = NormalizePath(QFileInfo(request.outputPath).absoluteFilePath());
    else if (steps.test(110, [&] { return options.outputMode == OutputMode::ThisFolder; }))
        steps.run(112, [&] {
            firstCandidate = NormalizePath(AbsoluteFolder(OutputFolderOf(request)) + NativeSeparator() + kOutputName);
        });
    else
        steps.run(116, [&] {
            firstCandidate = NormalizePath(AbsoluteFolder(FolderOf(request.files.first())) + NativeSeparator() + kOutputName);
        });
    QString output = request.outputPath.isEmpty() ? freeOutputPath(steps, firstCandidate) : firstCandidate;
    steps.run(126, [&] { output = NormalizePath(output); });
    // "joined" + counter + ".jpg" grows with each name taken: past the file system's limit no name is left.
    if (request.outputPath.isEmpty() && !NameFitsFolder(output))
        return JoinOutcome::refused(NoFreeNameRefusal(QFileInfo(output).absolutePath()));
    m_lastPlan.reset();

    ImageToolFiles toolFiles(m_environment);
    JoinOutcome outcome;
    // Without its own folder and files the tool never runs: it would read what others put there.
    if (toolFiles.provision(steps))
        outcome = measureAndRun(steps, request, toolFiles, output, firstCandidate);
    else
        outcome = JoinOutcome::failed(kCouldNotJoin + toolFiles.failure());
    // The tool, its configuration and what it wrote go with the job's folder.
    steps.run(202, [&] { toolFiles.remove(); });
    steps.run(206, [&] { m_ports.progress.setValue(0); });
    steps.run(208, [&] { m_ports.progress.setText(kIdleText); });
    return outcome;
}

JoinOutcome JoinJob::measureAndRun(GuardedSteps& steps, const JoinRequest& request, const ImageToolFiles& toolFiles,
                                   const QString& output, const QString& firstCandidate)
{
    InputStaging staging;
    QList<MeasuredInput> inputs;
    QStringList toolArguments;
    if (!measure(steps, request, staging, inputs, toolArguments))
        return JoinOutcome::stopped();
    steps.run(190, [&] { m_ports.progress.setText(QStringLiteral("Processing: joining files... ")); });
    steps.run(196, [&] {
        m_lastPlan = PlanJoin(inputs, request.options, m_quality, output, toolFiles.toolPath(), toolArguments);
    });
    if (!m_lastPlan)
        return JoinOutcome::failed(kCouldNotJoin);
    JoinOutcome outcome = JoinOutcome::failed(kCouldNotJoin);
    steps.run(198, [&] { outcome = runPlan(*m_lastPlan, staging, toolFiles, firstCandidate, !request.outputPath.isEmpty()); });
    return outcome;
}

// "joined.jpg", then joined1.jpg, joined12.jpg, joined123.jpg: each candidate grows from the last.
QString JoinJob::freeOutputPath(GuardedSteps& steps, QString path) const
{
    int counter = 1;
    while (steps.test(120, [&] { return EntryExists(path); })) {
        steps.run(122, [&] { path = NextOutputCandidate(path, counter); });
        ++counter;
    }
    return path;
}

bool JoinJob::measure(GuardedSteps& steps, const JoinRequest& request, InputStaging& staging,
                      QList<MeasuredInput>& inputs, QStringList& toolArguments)
{
    const qsizetype count = request.files.size();
    m_cutShortFiles.clear();
    for (qsizetype i = 0; i < count; ++i) {
        const QString& path = request.files.at(i);
        steps.run(162, [&] { m_ports.progress.setValue(double(i + 1) / double(count) * 100.0); });
        steps.run(164, [&] { m_ports.progress.setText(QStringLiteral("Processing: ") + FileNameOf(path)); });
        steps.run(166, [&] { PumpEvents(); });
        if (m_stopRequested)
            return false;
        const InputFile& file = staging.open(path);
        MeasuredInput input = MeasureInput(file);
        if (file.access() == InputAccess::Opened)
            input.openedPath = QStringLiteral("/proc/self/fd/%1").arg(file.descriptor());
        // A file read to its end lets the window answer, and Stop end the reading.
        if (IsCutShort(file, [this] { PumpEvents(); return !m_stopRequested; }))
            m_cutShortFiles << path;
        takeQualityFrom(steps, request.options, input);
        steps.run(186, [&] {
            toolArguments << InputStaging::argumentFor(file, input.format);
            inputs << input;
        });
    }
    return true;
}

void JoinJob::takeQualityFrom(GuardedSteps& steps, const JoinOptions& options, const MeasuredInput& input)
{
    // The numbered steps the error box reports; the rule itself is QualityAfter's, which a dry run
    // of the command line shares.
    if (steps.test(170, [&] { return options.qualityMode == QualityMode::Fixed; })) {
        steps.run(172, [&] { m_quality = options.fixedQuality; });
        return;
    }
    if (!steps.test(176, [&] { return input.storedSize.isValid(); })) {
        steps.run(184, [&] { m_quality = options.fixedQuality; });
        return;
    }
    steps.run(178, [&] { m_quality = QualityAfter(m_quality, options, input); });
}

JoinOutcome JoinJob::runPlan(const JoinPlan& plan, const InputStaging& staging, const ImageToolFiles& toolFiles,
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
        ConvertProfiledInputs(plan, toolFiles.jobFolder(), [this] { return m_stopRequested; });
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
    m_runner = &runner;
    const ToolCommand toolCommand = command->writingTo(PendingOutput::toolPath()).runningAs(QLatin1String(kToolRunName));
    ToolRunResult result = runner.RunToolAndWait(toolCommand, m_ports.progress, m_ports.progress.text(),
                                                 m_ports.progress.value(), int(plan.inputs.size()));
    m_runner = nullptr;
    if (m_stopRequested)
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
