/*
 * Derives the JPEG quality a join writes and the words that explain it: QualityAfter folds the
 * inputs one by one, QualityToWrite settles the result, and FixedQualityReason and QualityText
 * word it for a plan.
 */
#include "joinquality.h"

// C++
#include <algorithm>

namespace tessaline {

std::optional<int> QualityAfter(std::optional<int> qualitySoFar, const JoinOptions& options,
                                const MeasuredInput& input)
{
    // Returns the fixed quality outright and drops whatever was carried so far.
    if (options.qualityMode == QualityMode::Fixed || !input.storedSize.isValid())
        return options.fixedQuality;
    // Only the tables hold the quality an encoder used: a PNG's or a bare JPEG's size says nothing of it.
    if (!input.tableQuality)
        return qualitySoFar;
    // An empty quality so far counts as 0: with 80 carried and tables for 90 the result is 90;
    // with none carried and tables for 75 it is 75.
    return std::max(qualitySoFar.value_or(0), *input.tableQuality);
}

int QualityToWrite(std::optional<int> detected, const JoinOptions& options)
{
    return detected.value_or(options.fixedQuality);
}

QString FixedQualityReason(const JoinPlan& plan)
{
    if (plan.options.qualityMode == QualityMode::Fixed)
        return {};
    const auto& inputs = plan.inputs;
    // Any input with tables means the quality came from the pictures, so no reason is given.
    if (std::any_of(inputs.begin(), inputs.end(), [](const MeasuredInput& input) { return input.tableQuality; }))
        return {};
    if (std::any_of(inputs.begin(), inputs.end(), [](const MeasuredInput& input) { return input.jpeg; }))
        return QStringLiteral("no JPEG among the pictures holds quantisation tables");
    return QStringLiteral("no JPEG among the pictures");
}

QString QualityText(const JoinPlan& plan)
{
    const QString quality = QStringLiteral("quality %1").arg(plan.quality);
    const QString reason = FixedQualityReason(plan);
    return reason.isEmpty() ? quality : quality + QStringLiteral(": ") + reason;
}

} // namespace tessaline
