#pragma once

// C++
#include <optional>

// Qt
#include <QString>

// Local
#include "joinoptions.h"

namespace tessaline {

// JPEG stores each side of a picture in 16 bits, and libjpeg refuses sides above this.
inline constexpr int kMaxJpegSide = 65500;

// The format as users read it: "JPEG", "PNG", "WebP", "lossless WebP".
QString FormatName(OutputFormat format);
// The extension of the format's files, without the dot: "jpg", "png", "webp".
QString FormatExtension(OutputFormat format);
// The format an output name's extension names (.jpg and .jpeg, .png, .webp, in any case); none for
// another extension or none. A .webp name is WebP at a quality.
std::optional<OutputFormat> FormatOfName(const QString& path);
// No quality applies: every pixel is written as it is joined.
bool IsLosslessFormat(OutputFormat format);
// The longest side the format stores: JPEG 65 500, WebP 16 383, PNG the tool's own limit, which
// the memory of any machine reaches first.
int MaxSideOf(OutputFormat format);
// The format's name in the tool's "name:path" prefix; empty for JPEG, whose output name already
// ends in .jpg.
QString ToolFormatPrefix(OutputFormat format);

} // namespace tessaline
