#pragma once

// C++
#include <optional>

// Qt
#include <QString>

// Local
#include "joinoptions.h"
#include "joinplan.h"

namespace tessaline {

// Smart-Detect's quality, taken input by input in join order: the highest quality that a JPEG's
// quantisation tables were scaled for. A picture without tables says nothing of a JPEG quality and
// leaves it as it was; none until a JPEG tells one. A file that does not load falls back to the
// fixed quality, which later files can raise again.
std::optional<int> QualityAfter(std::optional<int> qualitySoFar, const JoinOptions& options,
                                const MeasuredInput& input);

// The quality written: the one detected, else the fixed quality.
int QualityToWrite(std::optional<int> detected, const JoinOptions& options);

// Why Smart-Detect wrote the fixed quality ("no JPEG among the pictures"); empty when it read the
// quality from the pictures or the fixed quality was chosen.
QString FixedQualityReason(const JoinPlan& plan);

// The plan's quality as the window and the command line tell it: "quality 85", or with the reason
// Smart-Detect fell back to the fixed quality, "quality 85: no JPEG among the pictures".
QString QualityText(const JoinPlan& plan);

} // namespace tessaline
