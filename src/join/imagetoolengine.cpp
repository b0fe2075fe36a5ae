#include "imagetoolengine.h"

// C++
#include <algorithm>
#include <climits>

// POSIX
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Local
#include "common/guardedsteps.h"
#include "common/stoptoken.h"
#include "inputstaging.h"
#include "jobfolder.h"
#include "joinplan.h"
#include "joinrefusals.h"
#include "limitedquality.h"
#include "pendingoutput.h"
#include "profileconversion.h"
#include "progressdisplay.h"
#include "toolcommand.h"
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

// The joined pixels the tool left in the job's folder, mapped for reading while this lives.
class JoinedPixels
{
public:
    JoinedPixels(const JobFolder& folder, QSize size)
        : m_size(size)
    {
        const int file = ::openat(folder.descriptor(), kJoinedPixelsName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        // Pixels of another count than planned are not the join's: the tool failed.
        if (file >= 0 && ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == bytes() && bytes() > 0) {
            void* mapped = ::mmap(nullptr, size_t(bytes()), PROT_READ, MAP_PRIVATE, file, 0);
            m_mapped = mapped == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(mapped);
        }
        if (file >= 0)
            ::close(file);
    }
    ~JoinedPixels()
    {
        if (m_mapped)
            ::munmap(const_cast<unsigned char*>(m_mapped), size_t(bytes()));
    }
    JoinedPixels(const JoinedPixels&) = delete;
    JoinedPixels& operator=(const JoinedPixels&) = delete;

    bool isMapped() const { return m_mapped; }
    RgbRows rows() const
    {
        RgbRows rgb{m_size.width(), {}};
        rgb.rows.reserve(size_t(m_size.height()));
        for (qint64 y = 0; y < m_size.height(); ++y)
            rgb.rows.push_back(m_mapped + y * 3 * m_size.width());
        return rgb;
    }

private:
    qint64 bytes() const { return 3LL * m_size.width() * m_size.height(); }

    QSize m_size;
    const unsigned char* m_mapped = nullptr;
};

// Encodes the joined pixels at the highest quality up to the plan's whose file fits its limit (or
// at quality 1, which the job refuses), where the tool writes its picture.
EngineResult WriteWithinLimit(const JoinPlan& plan, const JobFolder& folder, const StopToken& stop, qint64 memoryBytes)
{
    Expected<LimitedJpeg> limited = Failure{};
    {
        const JoinedPixels pixels(folder, plan.joinedSize);
        if (!pixels.isMapped())
            return {EngineResult::Status::Failed,
                    QStringLiteral("The image tool wrote no picture of the planned %1 x %2 pixels.")
                        .arg(plan.joinedSize.width())
                        .arg(plan.joinedSize.height()),
                    {}};
        limited = EncodeWithinLimit(pixels.rows(), plan.quality, plan.options.maxBytes,
                                    [&plan](int quality) { return ToolSampling(plan, quality); }, stop,
                                    long(std::min<qint64>(memoryBytes, LONG_MAX)));
    }
    ::unlinkat(folder.descriptor(), kJoinedPixelsName, 0);
    if (stop.requested())
        return {EngineResult::Status::Stopped, {}, {}};
    if (!limited)
        return {EngineResult::Status::Failed, QStringLiteral("The joined picture could not be encoded: ") + limited.failure().message, {}};
    try {
        folder.writeFile(PendingOutput::toolPath(), limited->bytes, JobFolder::FileMode::Shared);
    } catch (const StepFailure& failure) {
        return {EngineResult::Status::Failed, failure.description(), {}};
    }
    return {EngineResult::Status::Written, {}, {}};
}
}

ImageToolEngine::ImageToolEngine(const JoinEnvironment& environment)
    : m_environment(environment)
    , m_files(environment)
{
}

std::optional<Failure> ImageToolEngine::prepare(GuardedSteps& steps)
{
    // Without its own folder and files the tool never runs: it would read what others put there.
    if (m_files.provision(steps))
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
    // Within a size limit the tool writes the joined pixels, which the program then encodes.
    const bool limited = EncodesWithinLimit(plan);
    const ToolCommand toolCommand =
        (limited ? *command : command->writingTo(PendingOutput::toolPaths(plan.pages.size()))).runningAs(QLatin1String(kToolRunName));
    ToolRunResult result = runner.RunToolAndWait(toolCommand, progress, progress.text(), progress.value(),
                                                 int(plan.inputs.size()), stop);
    if (stop.requested())
        return {EngineResult::Status::Stopped, {}, {}};
    if (result.succeeded() && (limited || output.holdsPicture())) {
        const QString changed = ChangedInputRefusal(plan);
        if (!changed.isEmpty())
            return {EngineResult::Status::Failed, changed, {}};
        if (limited)
            return WriteWithinLimit(plan, m_files.jobFolder(), stop, m_environment.machineCapacity(m_files.folder()).memoryBytes);
        return {EngineResult::Status::Written, {}, {}};
    }
    // The tool writes the picture in the job's folder, so a write it could not finish ("out of disk
    // space?") is about the temporary folder, not the output folder: the text names where it wrote.
    const QString written = m_files.folder() + QLatin1Char('/') + PendingOutput::toolPath();
    result.errorText = inputs.withOriginalNames(result.errorText.replace(PendingOutput::toolPath(), written));
    return {EngineResult::Status::Failed, FailureText(result), {}};
}

} // namespace tessaline
