#pragma once

class QString;

namespace tessaline {

inline constexpr const char* kProductName = "Tessaline";

// The title of every message box that names none of its own: the product name cut before its
// last space, cut again while longer than 40 characters. A name without a space is kept whole.
QString ShortTitle(const QString& productName);

} // namespace tessaline
