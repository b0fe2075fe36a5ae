#include "joinquality.h"

// C++
#include <algorithm>

// Local
#include "picturemeasure.h"

namespace tessaline {

int QualityAfter(int qualitySoFar, const JoinOptions& options, const MeasuredInput& input)
{
    if (options.qualityMode == QualityMode::Fixed || !input.storedSize.isValid())
        return options.fixedQuality;
    PictureSurface surface;
    surface.hold(input.storedSize);
    return std::max(qualitySoFar, EstimateJpegQuality(surface, input.path));
}

} // namespace tessaline
