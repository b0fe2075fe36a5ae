#pragma once

// C++
#include <optional>

// Qt
#include <QString>

// Local
#include "toolcommand.h"

namespace tessaline {

class JobFolder;
class StopToken;
struct JoinPlan;

// Whether the picture at path is an 8-bit colour JPEG whose own ICC profile is made of primaries
// and tone curves (Adobe RGB, Display P3, ProPhoto and their kin): those the join converts to sRGB
// itself. Reads the header only.
bool ConvertsProfileItself(const QString& path);

// The tool converts a picture from its profile with a transform that takes several times as long
// as reading the picture, one picture after the other. The JPEGs ConvertsProfileItself takes are
// read here instead, on worker threads side by side, turned upright, in a reduced join reduced to
// their place's size, converted to sRGB and written uncompressed into the job's folder; the command that
// returns reads those copies in their place, and every other picture as before. Waits for them
// on the join's own thread and reads the stop token every few milliseconds: once it is set, the
// conversions are cut short and nothing returns. A picture that cannot be read here is left to
// the tool.
std::optional<ToolCommand> ConvertProfiledInputs(const JoinPlan& plan, const JobFolder& folder, const StopToken& stop);

} // namespace tessaline
