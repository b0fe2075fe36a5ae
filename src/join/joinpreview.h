#pragma once

// C++
#include <optional>

// Local
#include "joinjob.h"
#include "joinoutcome.h"
#include "joinplan.h"

namespace tessaline {

// A join worked out without running the tool or writing anything: the plan with its inputs in
// join order, the joined size and the quality, or the refusal the job would give instead.
struct JoinPreview
{
    std::optional<JoinOutcome> refusal;
    JoinPlan plan;
};

// Measures the request's files as the job does and plans the join; toolPath only names the tool in
// the plan's command.
JoinPreview PreviewJoin(const JoinRequest& request, const QString& toolPath);

// What the job refuses before it measures anything: an empty list, a missing output folder, a taken
// exact name, entries that are no files or cannot be found.
std::optional<JoinOutcome> RefusalBeforeMeasuring(const JoinRequest& request);
// The plan of a request with files, measured and with the quality the job would take, whatever the
// job would refuse.
JoinPlan MeasureAndPlan(const JoinRequest& request, const QString& toolPath);

} // namespace tessaline
