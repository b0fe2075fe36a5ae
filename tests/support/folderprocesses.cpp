#include "folderprocesses.h"

// C++
#include <climits>
#include <csignal>

// POSIX
#include <sys/syscall.h>
#include <unistd.h>

// Qt
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaline {

namespace {
// The folder's path with a closing separator, so "/tmp/a" does not take in "/tmp/ab".
QString PathPrefix(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return (canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical) + QLatin1Char('/');
}

// What the process runs, or "" once it has ended or when it is not ours to see.
QString ExecutableOf(pid_t pid)
{
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    return length > 0 ? QFile::decodeName(QByteArray(target, length)) : QString();
}
}

QList<pid_t> ProcessesRunningFrom(const QString& folder)
{
    const QString prefix = PathPrefix(folder);
    QList<pid_t> processes;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const pid_t pid = entry.toInt(&isNumber);
        if (isNumber && pid > 0 && ExecutableOf(pid).startsWith(prefix))
            processes << pid;
    }
    return processes;
}

void KillProcessesRunningFrom(const QString& folder)
{
    const QString prefix = PathPrefix(folder);
    for (const pid_t pid : ProcessesRunningFrom(folder)) {
        // Found, then held, then checked: a number that passed to another process fails the check.
        // Debian 12's <sys/pidfd.h> declares its wrappers without C linkage, so the calls go direct.
        const int process = int(::syscall(SYS_pidfd_open, pid, 0));
        if (process < 0)
            continue;
        if (ExecutableOf(pid).startsWith(prefix))
            ::syscall(SYS_pidfd_send_signal, process, SIGKILL, nullptr, 0);
        ::close(process);
    }
}

} // namespace tessaline
