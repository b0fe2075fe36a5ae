#include "outputformat.h"

// C++
#include <iterator>

// Qt
#include <QFileInfo>

namespace tessaline {

namespace {
// libwebp stores each side in 14 bits.
constexpr int kMaxWebPSide = 16383;
// The tool's own limit on a side, set in the policy it is given; PNG itself allows 2^31 - 1.
constexpr int kMaxPngSide = 1000000;

struct FormatFacts
{
    const char* name;
    const char* extension;
    int maxSide;
    // The name in the tool's "name:path" prefix; none for JPEG, whose output name ends in .jpg.
    const char* toolPrefix;
    bool lossless;
};

// One row for each OutputFormat, in its order.
constexpr FormatFacts kFormats[] = {
    {"JPEG", "jpg", kMaxJpegSide, "", false},
    {"PNG", "png", kMaxPngSide, "png:", true},
    {"WebP", "webp", kMaxWebPSide, "webp:", false},
    {"lossless WebP", "webp", kMaxWebPSide, "webp:", true},
};
static_assert(std::size(kFormats) == std::size_t(OutputFormat::WebPLossless) + 1);

const FormatFacts& FactsOf(OutputFormat format)
{
    return kFormats[std::size_t(format)];
}
}

QString FormatName(OutputFormat format)
{
    return QLatin1String(FactsOf(format).name);
}

QString FormatExtension(OutputFormat format)
{
    return QLatin1String(FactsOf(format).extension);
}

std::optional<OutputFormat> FormatOfName(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("jpeg"))
        return OutputFormat::Jpeg;
    // The first format of each extension: .webp is WebP at a quality.
    for (std::size_t i = 0; i < std::size(kFormats); ++i) {
        if (extension == QLatin1String(kFormats[i].extension))
            return OutputFormat(i);
    }
    return std::nullopt;
}

bool IsLosslessFormat(OutputFormat format)
{
    return FactsOf(format).lossless;
}

int MaxSideOf(OutputFormat format)
{
    return FactsOf(format).maxSide;
}

QString ToolFormatPrefix(OutputFormat format)
{
    return QLatin1String(FactsOf(format).toolPrefix);
}

} // namespace tessaline
