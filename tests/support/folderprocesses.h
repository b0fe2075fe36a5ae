#pragma once

// POSIX
#include <sys/types.h>

// Qt
#include <QList>
#include <QString>

namespace tessaline {

// The running processes whose executable file lies in folder or below it, as /proc/<pid>/exe
// shows them; a file removed since still counts. A process that has ended but was not waited for
// runs nothing and does not count.
QList<pid_t> ProcessesRunningFrom(const QString& folder);

// Ends every process running from folder with SIGKILL, for clearing up after a test that found
// some. Each is checked to run from the folder after a pidfd holds on to it, so the signal can
// only reach the process that was checked.
void KillProcessesRunningFrom(const QString& folder);

} // namespace tessaline
