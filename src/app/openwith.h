#pragma once

// Local
#include "instance/instanceserver.h"

namespace tessaline {

class Form1;

// What the window does with the files of a later start: adds them as a drop would and comes to
// the front. A window that is closing turns them away, so that the later start opens its own.
InstanceServer::OpenHandler OpenInWindow(Form1& form);

// A later start's part: hands the paths that are there to the running window of this user and
// names the others on standard error. The start's exit status once a window answered (1 when none
// of its paths is there: nothing was handed over); nothing when no window took them, and this start
// opens its own.
std::optional<int> OpenInRunningWindow(const QString& socketPath, const QStringList& paths, int timeoutMs);

} // namespace tessaline
