#pragma once

// C++
#include <functional>

// Local
#include "jpegencode.h"

namespace tessaline {

// A JPEG written within a size limit, and the quality it was written at.
struct LimitedJpeg
{
    int quality = 1;
    QByteArray bytes;
};

// The rows encoded at the highest quality up to maxQuality whose file takes at most maxBytes; at
// quality 1 when none does, which the caller refuses. The quality is first searched on a sample of
// bands spread over the rows, whose bytes are taken to the whole; the whole is then encoded at that
// quality and its neighbours until one fits and the next one up does not. samplingAt gives the
// sampling each quality is written with; stop and maxMemory as for EncodeJpeg.
Expected<LimitedJpeg> EncodeWithinLimit(const RgbRows& rgb, int maxQuality, qint64 maxBytes,
                                        const std::function<JpegSampling(int quality)>& samplingAt,
                                        const StopToken& stop, long maxMemory);

} // namespace tessaline
