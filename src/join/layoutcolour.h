#pragma once

// Qt
#include <QString>

namespace tessaline {

// Whether text names an opaque colour: "#rrggbb", or one of Qt's colour names, letters alone
// ("white", "navy", "DarkSlateGray").
bool IsLayoutColour(const QString& text);

// The colour as the image tool gets it, "#rrggbb": the tool knows every one of Qt's names, but
// reads "gray" and "grey" otherwise than Qt, which draws the preview.
QString ToolColour(const QString& colour);

} // namespace tessaline
