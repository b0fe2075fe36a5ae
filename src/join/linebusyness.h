#pragma once

// C++
#include <cstdint>
#include <optional>
#include <vector>

// Qt
#include <QImage>
#include <QPoint>

// Local
#include "joinoptions.h"

namespace tessaline {

class InputStaging;
class StopToken;
struct JoinPlan;

// How busy each line across a joined picture is, one figure for each line along its length (its
// rows stacked, its columns side by side): how much its pixels' brightness varies along it and
// from the line before. Text, edges and pictures make a line busy; a blank line between two lines
// of text is 0, which is where a page is best cut.
using LineBusyness = std::vector<std::uint64_t>;

// Adds picture's lines to busyness, the picture lying at place in the joined picture.
void AddLineBusyness(LineBusyness& busyness, const QImage& picture, QPoint place, Orientation orientation);

// The busyness of the plan's joined picture: each input decoded through the file the job opened
// (inputs, in list order), at its planned size and place, within memoryBytes a decode; a caption's
// band counts as busier than any picture, so that no cut runs through its text. An input that
// cannot be decoded adds nothing. None when stopped.
std::optional<LineBusyness> PlanLineBusyness(const JoinPlan& plan, const InputStaging& inputs, qint64 memoryBytes,
                                             const StopToken& stop);

// Moves the cuts of the plan's pages to the quietest lines near their even places (see ChooseCuts),
// from the busyness of its inputs (see PlanLineBusyness). False when stopped.
bool CutAtQuietLines(JoinPlan& plan, const InputStaging& inputs, qint64 memoryBytes, const StopToken& stop);

} // namespace tessaline
