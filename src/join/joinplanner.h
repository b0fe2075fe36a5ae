#pragma once

// C++
#include <functional>
#include <optional>

// Qt
#include <QString>

// Local
#include "joinoutcome.h"
#include "joinplan.h"
#include "joinrequest.h"
#include "machinecapacity.h"

namespace tessaline {

class GuardedSteps;
class SeamCache;
class ProgressDisplay;
class StopToken;
struct JoinEnvironment;

// What a join request comes to before anything is written: the one answer that the join job,
// the dry run, the preview and the reduced-size caption all give.
struct PlannedJoin
{
    // The plan, once the files were measured.
    std::optional<JoinPlan> plan;
    // Why the join is not tried: a refusal, or a stop while measuring. Nothing when it runs.
    std::optional<JoinOutcome> refusal;
    // The first "joined" name of the output folder (or the exact name asked for): where placing
    // the picture starts looking for a free name again.
    QString firstCandidate;
};

// What a caller lends the planner. The job shows its numbered steps' boxes, the progress of
// measuring, stops on request and measures the files it opened; the others plan with the defaults.
struct PlanningPorts
{
    // Where the numbered steps report a failure; none shows no box.
    GuardedSteps* steps = nullptr;
    ProgressDisplay* progress = nullptr;
    const StopToken* stop = nullptr;
    // Measures one listed file; by its path when not set.
    std::function<MeasuredInput(const QString& path)> measure;
    // Names the tool in the plan's command.
    QString toolPath;
    // Measures and plans also a join refused before measuring (a missing output folder, a taken
    // exact name), so that a preview can still tell its size.
    bool planRefusedJoins = false;
    // Keeps the seams of overlaps found, for callers that plan the same files again and again.
    SeamCache* seams = nullptr;
};

// The machine as a job would find it.
MachineCapacity CapacityFor(const JoinEnvironment& environment);

// The progress text while the measured pictures are joined, after each picture's
// "Processing: name".
QString JoiningProgressText();

// Checks the request, picks the free output name, measures every file, takes the quality and
// plans the join, then checks the plan against JPEG's limits and what the machine can give.
PlannedJoin PlanRequest(const JoinRequest& request, const JoinEnvironment& environment, const PlanningPorts& ports = {});

// The size of the plan's join at the reduced size its options choose, whether or not they reduce:
// what the reduced-size control shows. Reads no file.
QSize ReducedJoinSize(const JoinPlan& plan);
// The size of the plan's join neither reduced nor scaled to a longest side. Reads no file.
QSize FullJoinSize(const JoinPlan& plan);

} // namespace tessaline
