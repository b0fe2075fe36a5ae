#include "joinengine.h"

// Local
#include "imagetoolengine.h"
#include "joinplan.h"
#include "losslessengine.h"

namespace tessaline {

std::unique_ptr<JoinEngine> EngineFor(const JoinPlan& plan, const JoinEnvironment& environment)
{
    switch (plan.engine) {
    case JoinEngineKind::ImageTool:
        break;
    case JoinEngineKind::Lossless:
        return std::make_unique<LosslessEngine>(environment);
    }
    return std::make_unique<ImageToolEngine>(environment);
}

} // namespace tessaline
