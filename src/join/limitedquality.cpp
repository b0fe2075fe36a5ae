#include "limitedquality.h"

// C++
#include <algorithm>

namespace tessaline {

namespace {
// The sample takes one band of rows in this many: each step of its search costs that share of an
// encoding of the whole.
constexpr size_t kSampledShare = 8;
// Colour may be stored at half resolution in blocks of 16 rows: the sample takes whole blocks.
constexpr size_t kBandRows = 16;

RgbRows SampleOf(const RgbRows& rgb)
{
    RgbRows sample{rgb.width, {}};
    for (size_t top = 0; top < rgb.rows.size(); top += kSampledShare * kBandRows) {
        const size_t end = std::min(rgb.rows.size(), top + kBandRows);
        sample.rows.insert(sample.rows.end(), rgb.rows.begin() + qsizetype(top), rgb.rows.begin() + qsizetype(end));
    }
    return sample;
}

// The highest quality up to maxQuality whose sample, taken to the whole, fits; 1 when none does.
Expected<int> SampledQuality(const RgbRows& rgb, int maxQuality, qint64 maxBytes,
                             const std::function<JpegSampling(int)>& samplingAt, const StopToken& stop, long maxMemory)
{
    const RgbRows sample = SampleOf(rgb);
    const double wholePerSample = double(rgb.rows.size()) / double(sample.rows.size());
    int low = 1;
    int high = maxQuality;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        const Expected<QByteArray> encoded = EncodeJpeg(sample, middle, samplingAt(middle), &stop, maxMemory);
        if (!encoded)
            return encoded.failure();
        if (double(encoded->size()) * wholePerSample <= double(maxBytes))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}
}

Expected<LimitedJpeg> EncodeWithinLimit(const RgbRows& rgb, int maxQuality, qint64 maxBytes,
                                        const std::function<JpegSampling(int quality)>& samplingAt,
                                        const StopToken& stop, long maxMemory)
{
    const Expected<int> start = SampledQuality(rgb, maxQuality, maxBytes, samplingAt, stop, maxMemory);
    if (!start)
        return start.failure();
    const auto encode = [&](int quality) { return EncodeJpeg(rgb, quality, samplingAt(quality), &stop, maxMemory); };
    LimitedJpeg best{*start, {}};
    Expected<QByteArray> encoded = encode(best.quality);
    if (!encoded)
        return encoded.failure();
    best.bytes = *encoded;
    // Too big: down until one fits (the one above it did not), or quality 1.
    if (best.bytes.size() > maxBytes) {
        while (best.bytes.size() > maxBytes && best.quality > 1) {
            encoded = encode(--best.quality);
            if (!encoded)
                return encoded.failure();
            best.bytes = *encoded;
        }
        return best;
    }
    // It fits: up while the next one fits too.
    while (best.quality < maxQuality) {
        encoded = encode(best.quality + 1);
        if (!encoded)
            return encoded.failure();
        if (encoded->size() > maxBytes)
            break;
        best = {best.quality + 1, *encoded};
    }
    return best;
}

} // namespace tessaline
