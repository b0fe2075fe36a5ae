#pragma once

// C++
#include <optional>

// Qt
#include <QStringList>

namespace tessaline {

// Hands paths to the window of this user listening at socketPath, which adds them as a drop would
// and comes to the front. Its list as it stands after that; nothing when no window of this user
// listens, it turned the paths away (it is closing, or busy scanning a folder), or did not answer
// within timeoutMs. With no paths it only tells its list.
std::optional<QStringList> HandToRunningWindow(const QString& socketPath, const QStringList& paths, int timeoutMs);

} // namespace tessaline
