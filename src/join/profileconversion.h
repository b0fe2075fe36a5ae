#pragma once

// Qt
#include <QIODevice>
#include <QString>

// Local
#include "common/failure.h"
#include "toolcommand.h"

namespace tessaline {

class JobFolder;
class StopToken;
struct JoinPlan;

// The most memory the conversions of one join take together. A picture whose conversion would
// take more is left to the tool, which converts it more slowly within its own resource limits:
// a header of a few hundred bytes can claim a picture of gigabytes.
inline constexpr qint64 kConversionMemoryBytes = 1LL << 30;

// Whether the picture on device is an 8-bit colour JPEG whose own ICC profile is made of primaries
// and tone curves (Adobe RGB, Display P3, ProPhoto and their kin): those the join converts to sRGB
// itself. Reads the header only, from the device's position.
bool ConvertsProfileItself(QIODevice& device);

// What the conversions of a plan take: memory while they run, before the tool starts, and room in
// the job's folder for the copies while the tool reads them. freeDisk is the free space of the
// job's folder; the copies take at most half of it.
struct ConversionCost
{
    qint64 memoryBytes = 0;
    qint64 diskBytes = 0;
};
ConversionCost ProfileConversionCost(const JoinPlan& plan, qint64 freeDisk);

// The tool converts a picture from its profile with a transform that takes several times as long
// as reading the picture, one picture after the other. The JPEGs the measuring marked
// convertsProfile are read here instead, on worker threads side by side, through the descriptors
// the job checked, turned upright, in a reduced join reduced to their place's size, converted to
// sRGB and written uncompressed into the job's folder; the command that returns reads those
// copies in their place, and every other picture as before. Each decode is bounded by the memory
// its measured size needs and ends at once when stop is set, after which what returns means nothing.
// A file whose size is no longer the measured one is a failure naming it; a picture that cannot be
// read or converted here is left to the tool.
Expected<ToolCommand> ConvertProfiledInputs(const JoinPlan& plan, const JobFolder& folder, const StopToken& stop);

} // namespace tessaline
