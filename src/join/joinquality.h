#pragma once

// Local
#include "joinoptions.h"
#include "joinplan.h"

namespace tessaline {

// The quality a join writes, taken input by input in join order: the fixed quality, or with
// Smart-Detect the highest estimate so far. A file that does not load falls back to the fixed
// quality, which later files can raise again. Throws StepFailure when a file cannot be measured.
int QualityAfter(int qualitySoFar, const JoinOptions& options, const MeasuredInput& input);

} // namespace tessaline
