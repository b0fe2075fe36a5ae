#pragma once

// Qt
#include <QString>

namespace tessaline {

struct JoinPlan;

// Why the lossless engine cannot join the plan, in a few words naming the first file in the way
// ("Sunset.jpg is 4001 pixels wide; lossless needs multiples of 16"); empty when it can. It can
// when every picture is a gray or YCbCr JPEG with Huffman coding whose EXIF orientation its blocks
// can take, and, turned upright, the components, sampling, quantisation tables and ICC profile of
// the first; when they are joined
// at full size with Smart-Detect, which keeps their tables; and when every seam lies on the block
// grid: each picture starts on it and ends on it, or at the joined picture's edge.
QString LosslessRefusal(const JoinPlan& plan);

// The memory a lossless join of the plan holds at most: the joined picture's blocks, packed, the
// blocks of the largest pictures read whole at once (turned or progressive ones; the others are
// packed as they are read), and libjpeg's own. No file goes to disk.
qint64 LosslessJoinBytes(const JoinPlan& plan);

// Which engine joins the plan, for the command line: "engine: lossless", or "engine: convert (why
// not lossless)".
QString EngineLine(const JoinPlan& plan);

} // namespace tessaline
