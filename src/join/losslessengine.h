#pragma once

// Local
#include "jobfolder.h"
#include "joinengine.h"
#include "joinenvironment.h"

namespace tessaline {

// The plan's photos joined by copying their quantised blocks (see WriteLosslessJoin), read from
// the files the job opened and written into the job's folder, in this process: no tool runs.
class LosslessEngine : public JoinEngine
{
public:
    explicit LosslessEngine(const JoinEnvironment& environment);

    std::optional<Failure> prepare(GuardedSteps& steps) override;
    const JobFolder& jobFolder() const override { return m_folder; }
    EngineResult write(const JoinPlan& plan, const InputStaging& inputs, const PendingOutput& output,
                       const StopToken& stop, ProgressDisplay& progress) override;
    void remove() override { m_folder.remove(); }

private:
    const JoinEnvironment& m_environment;
    JobFolder m_folder;
};

} // namespace tessaline
