#pragma once

// Local
#include "imagetool.h"
#include "joinengine.h"

namespace tessaline {

// The plan's command run by the image tool, written with its configuration into the job's folder:
// photos with profiles the job converts itself are converted on worker threads first, then the
// tool runs with progress until it ends or the stop token ends it.
class ImageToolEngine : public JoinEngine
{
public:
    // sideLimit: the longest side of the pictures the tool holds (see ImageToolFiles::provision).
    ImageToolEngine(const JoinEnvironment& environment, int sideLimit);

    std::optional<Failure> prepare(GuardedSteps& steps) override;
    const JobFolder& jobFolder() const override { return m_files.jobFolder(); }
    EngineResult write(const JoinPlan& plan, const InputStaging& inputs, const PendingOutput& output,
                       const StopToken& stop, ProgressDisplay& progress) override;
    void remove() override { m_files.remove(); }

private:
    const JoinEnvironment& m_environment;
    ImageToolFiles m_files;
    int m_sideLimit;
};

} // namespace tessaline
