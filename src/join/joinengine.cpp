#include "joinengine.h"

// Local
#include "imagetool.h"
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
    // The whole picture of a join cut into pages may pass JPEG's limit; its pages never do.
    const int joinedLongest = std::max(plan.joinedSize.width(), plan.joinedSize.height());
    return std::make_unique<ImageToolEngine>(environment, plan.pages.isEmpty() ? kToolSideLimit : joinedLongest);
}

} // namespace tessaline
