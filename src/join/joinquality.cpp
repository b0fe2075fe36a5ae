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
    // The tables hold the quality the encoder used; the file's size only hints at it.
    if (input.tableQuality)
        return std::max(qualitySoFar, *input.tableQuality);
    return std::max(qualitySoFar,
                    QualityFromCompression(input.storedSize.width(), input.storedSize.height(), input.fileSize));
}

} // namespace tessaline
