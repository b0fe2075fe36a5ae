/*
 * Runs the lossless join inside this process. prepare makes the job's temporary folder, and it
 * must succeed before write, which opens its output relative to that folder's descriptor. write
 * creates a new file under the tool's output name and passes WriteLosslessJoin one piece for each
 * planned input. It then turns the outcome into an EngineResult, naming the input that failed or
 * the ones that were damaged.
 */
#include "losslessengine.h"

// C++
#include <cerrno>

// POSIX
#include <fcntl.h>
#include <unistd.h>

// Qt
#include <QFile>

// Local
#include "common/guardedsteps.h"
#include "common/systemmessage.h"
#include "inputstaging.h"
#include "joinplan.h"
#include "losslessjoin.h"
#include "pendingoutput.h"
#include "progressdisplay.h"

namespace tessaline {

namespace {
// Pieces follow plan order, index i matching descriptorAt(i), so the failedPiece and damagedPieces
// indexes of the result index plan.inputs directly.
LosslessJoin JoinOf(const JoinPlan& plan, const InputStaging& inputs)
{
    LosslessJoin join;
    join.size = plan.joinedSize;
    join.background = QColor(plan.background);
    for (qsizetype i = 0; i < plan.inputs.size(); ++i)
        join.pieces << LosslessPiece{inputs.descriptorAt(i), *plan.inputs.at(i).blockLayout, plan.places.at(i).topLeft(),
                                     plan.inputs.at(i).turn};
    return join;
}

EngineResult FailedWith(const QString& reason)
{
    return {EngineResult::Status::Failed, reason, {}};
}
}

LosslessEngine::LosslessEngine(const JoinEnvironment& environment)
    : m_environment(environment)
{
}

std::optional<Failure> LosslessEngine::prepare(GuardedSteps&)
{
    try {
        m_folder.make(m_environment.temporaryFolder, m_environment.temporaryFolderIsPrivate);
    } catch (const StepFailure& failure) {
        return Failure{failure.description()};
    }
    return std::nullopt;
}

EngineResult LosslessEngine::write(const JoinPlan& plan, const InputStaging& inputs, const PendingOutput&,
                                   const StopToken& stop, ProgressDisplay& progress)
{
    const QByteArray name = QFile::encodeName(PendingOutput::toolPath());
    // O_EXCL fails when the name already exists, and O_NOFOLLOW refuses a symbolic link there;
    // only the owner can read the file.
    const int output = ::openat(m_folder.descriptor(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (output < 0)
        return FailedWith(QStringLiteral("Cannot write in the temporary folder %1: %2").arg(m_folder.path(), SystemMessage(errno)));
    // Measuring filled the bar; writing fills it again.
    const LosslessWritten written = WriteLosslessJoin(JoinOf(plan, inputs), output, &stop,
                                                      [&](double done) { progress.setValue(100.0 * done); });
    // The file is closed before any outcome is returned, and errno is saved at once, since later
    // calls may change it.
    const int closeError = ::close(output) == 0 ? 0 : errno;
    if (written.status == LosslessWritten::Status::Stopped)
        return {EngineResult::Status::Stopped, {}, {}};
    if (written.status == LosslessWritten::Status::Failed) {
        // A negative failedPiece means that writing the join failed rather than reading an input.
        if (written.failedPiece < 0)
            return FailedWith(QStringLiteral("The joined picture could not be written: ") + written.failure);
        return FailedWith(QStringLiteral("%1 could not be read: %2").arg(plan.inputs.at(written.failedPiece).path, written.failure));
    }
    // A close error still fails a join that was otherwise written.
    if (closeError != 0)
        return FailedWith(QStringLiteral("The joined picture could not be written: ") + SystemMessage(closeError));
    EngineResult result{EngineResult::Status::Written, {}, {}};
    // Damaged inputs were written all the same; they are only reported.
    for (const qsizetype piece : written.damagedPieces)
        result.damagedInputs << plan.inputs.at(piece).path;
    return result;
}

} // namespace tessaline
