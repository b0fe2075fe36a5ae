#include "imagetoolengine.h"

// Local
#include "common/stoptoken.h"
#include "inputstaging.h"
#include "joinplan.h"
#include "joinrefusals.h"
#include "pendingoutput.h"
#include "profileconversion.h"
#include "progressdisplay.h"
#include "toolrunner.h"

namespace tessaline {

namespace {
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
    if (!result.errorText.isEmpty())
        reason += QStringLiteral("\r\n\r\n") + result.errorText;
    return reason;
}

// An input whose header tells another size now than when it was measured: written again in place
// while the job held it open, and read by the tool at its new size. "" when none.
QString ChangedInputRefusal(const JoinPlan& plan)
{
    for (const MeasuredInput& input : plan.inputs) {
        if (input.openedPath.isEmpty() || !input.storedSize.isValid())
            continue;
        const QSize now = MeasureInput(InputFile(input.openedPath)).storedSize;
        if (now.isValid() && now != input.storedSize)
            return ChangedSizeRefusal(input, now);
    }
    return {};
}
}

ImageToolEngine::ImageToolEngine(const JoinEnvironment& environment, int sideLimit)
    : m_environment(environment)
    , m_files(environment)
    , m_sideLimit(sideLimit)
{
}

std::optional<Failure> ImageToolEngine::prepare(GuardedSteps& steps)
{
    // Without its own folder and files the tool never runs: it would read what others put there.
    if (m_files.provision(steps, m_sideLimit))
        return std::nullopt;
    return Failure{m_files.failure()};
}

EngineResult ImageToolEngine::write(const JoinPlan& plan, const InputStaging& inputs, const PendingOutput& output,
                                    const StopToken& stop, ProgressDisplay& progress)
{
    Expected<ToolCommand> command = ConvertProfiledInputs(plan, m_files.jobFolder(), stop);
    // A stop that came after measuring never starts the tool, with or without conversions.
    if (stop.requested())
        return {EngineResult::Status::Stopped, {}, {}};
    if (!command)
        return {EngineResult::Status::Failed, command.failure().message, {}};
    ToolRunner runner(m_files.toolEnvironment(), m_files.folder(), m_environment.toolCycleMs);
    runner.runIn(m_files.jobFolder().descriptor(), inputs.descriptors());
    const ToolCommand toolCommand =
        command->writingTo(PendingOutput::toolPaths(plan.pages.size())).runningAs(QLatin1String(kToolRunName));
    ToolRunResult result = runner.RunToolAndWait(toolCommand, progress, progress.text(), progress.value(),
                                                 int(plan.inputs.size()), stop);
    if (stop.requested())
        return {EngineResult::Status::Stopped, {}, {}};
    if (result.succeeded() && output.holdsPicture()) {
        const QString changed = ChangedInputRefusal(plan);
        if (!changed.isEmpty())
            return {EngineResult::Status::Failed, changed, {}};
        return {EngineResult::Status::Written, {}, {}};
    }
    // The tool writes the picture in the job's folder, so a write it could not finish ("out of disk
    // space?") is about the temporary folder, not the output folder: the text names where it wrote.
    const QString written = m_files.folder() + QLatin1Char('/') + PendingOutput::toolPath();
    result.errorText = inputs.withOriginalNames(result.errorText.replace(PendingOutput::toolPath(), written));
    return {EngineResult::Status::Failed, FailureText(result), {}};
}

} // namespace tessaline
