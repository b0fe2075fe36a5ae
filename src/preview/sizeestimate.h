#pragma once

// Qt
#include <QtGlobal>

class QThreadPool;

namespace tessaline {

struct JoinPlan;

// What the joined file of a plan is estimated to take, and at what quality.
struct SizeEstimate
{
    qint64 bytes = 0;
    // The plan's quality; with a size limit, the highest up to it whose estimate fits (1 when none
    // does).
    int quality = 1;
};

// Estimates the joined file from the pictures' own compressed density at the quality written: bands
// spread over the joined picture are drawn as the plan lays it out (the background, each picture
// decoded at its placed size) and encoded as the tool's writer encodes, and their bytes are taken
// to the whole picture. Reads the files, on threads of the pool: call it off the window's thread.
SizeEstimate EstimateJoinedFile(const JoinPlan& plan, QThreadPool& threads);

} // namespace tessaline
