#pragma once

// C++
#include <memory>
#include <optional>

// Qt
#include <QString>
#include <QStringList>

// Local
#include "common/failure.h"

namespace tessaline {

class GuardedSteps;
class InputStaging;
class JobFolder;
class PendingOutput;
class ProgressDisplay;
class StopToken;
struct JoinEnvironment;
struct JoinPlan;

// How one engine's run ended: the picture written into the job's folder, or why not.
struct EngineResult
{
    enum class Status { Written, Failed, Stopped };
    Status status = Status::Failed;
    // For Failed: what the user is told after "The pictures could not be joined. ".
    QString failure;
    // For Written: listed files whose picture data was damaged, joined with what was there.
    QStringList damagedInputs;
};

// What carries out a plan: the engine gets the plan, the files the job opened and the stop token,
// and writes the joined picture into a folder of the job's own, which the job then moves to its
// free name. A new way of joining is a new engine, not a new branch in the job.
class JoinEngine
{
public:
    virtual ~JoinEngine() = default;

    // Makes the job's folder and whatever the engine needs in it; the failure when it cannot, and
    // the engine must not run then.
    virtual std::optional<Failure> prepare(GuardedSteps& steps) = 0;
    virtual const JobFolder& jobFolder() const = 0;
    // Writes the plan's picture into the job's folder, where output finds it.
    virtual EngineResult write(const JoinPlan& plan, const InputStaging& inputs, const PendingOutput& output,
                               const StopToken& stop, ProgressDisplay& progress) = 0;
    // Removes the job's folder and everything the engine put there; failures are ignored.
    virtual void remove() = 0;
};

// The engine that carries out the plan (JoinPlan::engine).
std::unique_ptr<JoinEngine> EngineFor(const JoinPlan& plan, const JoinEnvironment& environment);

} // namespace tessaline
