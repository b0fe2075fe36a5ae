#pragma once

// C++
#include <optional>

// Qt
#include <QCursor>

class QString;

namespace tessaline {

// A Windows cursor file (.cur) as a pointer, with the hot spot the file names; nothing when the
// file is missing or is not a cursor that can be read.
std::optional<QCursor> LoadCursorFile(const QString& path);

} // namespace tessaline
