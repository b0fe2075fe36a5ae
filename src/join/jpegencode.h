#pragma once

// C++
#include <vector>

// Qt
#include <QByteArray>

// Local
#include "common/failure.h"

class QImage;

namespace tessaline {

class StopToken;
struct JoinPlan;

// How a JPEG stores colour: the brightness samples per colour sample across and down.
struct JpegSampling
{
    int horizontal = 2;
    int vertical = 2;
};

// The colour sampling the tool writes a join with at quality: the first picture's, a JPEG's, for
// pictures appended; after a canvas (an arranged join) or another format, colour at full
// resolution from quality 90 up and at half below.
JpegSampling ToolSampling(const JoinPlan& plan, int quality);

// Rows of 8-bit RGB pixels, all width pixels wide, top to bottom.
struct RgbRows
{
    int width = 0;
    std::vector<const unsigned char*> rows;
};

// The rows encoded as the tool's writer encodes: the standard tables scaled to quality and kept
// within baseline, the sampling given, optimised Huffman tables. libjpeg may use up to maxMemory;
// a stop ends the encoding. The failure holds libjpeg's message, or is empty after a stop.
Expected<QByteArray> EncodeJpeg(const RgbRows& rgb, int quality, JpegSampling sampling, const StopToken* stop,
                                long maxMemory);
// The same for a picture's rows, without a stop, within the bounds of an in-process decode; 0 bytes
// when libjpeg fails.
qint64 EncodedBytes(const QImage& image, int quality, JpegSampling sampling);

} // namespace tessaline
