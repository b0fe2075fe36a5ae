#include "toolrunner.h"

// C++
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

// POSIX
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

// Local
#include "common/paths.h"
#include "common/rounding.h"
#include "common/stoptoken.h"
#include "common/systemmessage.h"
#include "progressdisplay.h"
#include "toolcommand.h"

namespace tessaline {

namespace {
constexpr int kCyclesBeforeCounting = 50;
constexpr int kCyclesPerValueStep = 150;
// How long a stop may wait at most before the tool is ended.
constexpr int kStopSliceMs = 10;

// QProcess reports a failed start as "function: system message"; the message names the error.
int ErrorNumberOf(const QString& startMessage)
{
    const QString message = startMessage.section(QStringLiteral(": "), -1);
    for (int number = 1; number < 256; ++number) {
        if (message == SystemMessage(number))
            return number;
    }
    return EIO;
}

int LaunchFailureCode(int errorNumber)
{
    return int(0x80040000u + unsigned(errorNumber));
}

ToolRunResult LaunchFailure(int errorNumber, const QString& why)
{
    return {LaunchFailureCode(errorNumber), false, false, why};
}

// True when the file is a regular file (not a link) owned by this user and writable by nobody else;
// otherwise false with the reason in *reason.
bool IsTrustedToolFile(const QString& path, QString* reason)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        *reason = SystemMessage(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode))
        *reason = QStringLiteral("it is not a regular file.");
    else if (info.st_uid != ::getuid())
        *reason = QStringLiteral("it belongs to another user.");
    else if ((info.st_mode & 022) != 0)
        *reason = QStringLiteral("other users can change it.");
    else
        return true;
    return false;
}

void ShowWaitProgress(ProgressDisplay& bar, const QString& baseText, int baseValue, int fileCount, int counter)
{
    const int waited = counter - kCyclesBeforeCounting;
    bar.setText(baseText + (baseText.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("Please wait.. ")
                + QString::number(waited));
    if (waited % kCyclesPerValueStep == 0) {
        const int step = RoundHalfToEven(100.0 / fileCount / 10.0);
        const int cap = RoundHalfToEven(baseValue + 100.0 / fileCount - step);
        const double value = baseValue + double(waited / kCyclesPerValueStep) * step;
        bar.setValue(value < cap ? value : cap);
    }
}

// Runs in the tool's process before it starts: the system sends it SIGKILL when the program's
// thread that started it ends, however the program ends. If the program is already gone the tool
// would be adopted by init and run on, so it ends at once.
void EndWithParent(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(127);
}

// Also in the tool's process before it starts: into the job's folder by its descriptor, which no
// link swapped in the temporary folder's path can redirect, and the listed files kept open across
// the start, each from its first byte (measuring read them). System calls only, as between fork
// and exec.
void EnterFolder(int folder, const QList<int>& inheritedFiles)
{
    if (folder >= 0 && ::fchdir(folder) != 0)
        ::_exit(127);
    for (const int file : inheritedFiles) {
        if (::fcntl(file, F_SETFD, 0) != 0 || ::lseek(file, 0, SEEK_SET) != 0)
            ::_exit(127);
    }
}
}

QProcessEnvironment ToolEnvironment(const QProcessEnvironment& passed)
{
    QProcessEnvironment environment = passed;
    // The tool runs in the job's folder, so "." reaches it whatever its path holds (":" separates
    // a configuration path, "%" the tool expands) and wherever a link in that path points by now.
    environment.insert(QStringLiteral("MAGICK_CONFIGURE_PATH"), QStringLiteral("."));
    // The tool also looks in the home folder for configuration; this one holds none.
    environment.insert(QStringLiteral("HOME"), QStringLiteral("."));
    environment.insert(QStringLiteral("MAGICK_TEMPORARY_PATH"), QStringLiteral("."));
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("."));
    return environment;
}

bool IsLaunchFailureCode(int exitCode)
{
    return (unsigned(exitCode) & 0xFFFF0000u) == 0x80040000u;
}

ToolRunner::ToolRunner(QProcessEnvironment environment, QString workingFolder, int cycleMs)
    : m_environment(std::move(environment))
    , m_workingFolder(std::move(workingFolder))
    , m_cycleMs(cycleMs)
{
}

void ToolRunner::runIn(int folder, QList<int> inheritedFiles)
{
    m_folder = folder;
    m_inheritedFiles = std::move(inheritedFiles);
}

ToolRunResult ToolRunner::RunToolAndWait(const ToolCommand& command, ProgressDisplay& bar, const QString& baseText,
                                         int baseValue, int fileCount, const StopToken& stop) const
{
    QString untrusted;
    if (QDir::isAbsolutePath(command.program()) && FileExists(command.program())
        && !IsTrustedToolFile(command.program(), &untrusted))
        return LaunchFailure(EACCES, QStringLiteral("The image tool ") + command.program() + QStringLiteral(" was not run: ") + untrusted);

    QProcess tool;
    tool.setProcessEnvironment(m_environment);
    if (m_folder < 0)
        tool.setWorkingDirectory(m_workingFolder);
    tool.setStandardOutputFile(QProcess::nullDevice());
    const pid_t parent = ::getpid();
    const int folder = m_folder;
    const QList<int> inheritedFiles = m_inheritedFiles;
    tool.setChildProcessModifier([parent, folder, inheritedFiles] {
        EndWithParent(parent);
        EnterFolder(folder, inheritedFiles);
    });
    tool.start(command.program(), command.arguments(), QIODevice::ReadOnly);
    if (!tool.waitForStarted(-1))
        return LaunchFailure(ErrorNumberOf(tool.errorString()), tool.errorString());

    // A cycle of 0 (tests) counts one cycle a slice.
    const int slice = m_cycleMs > 0 ? std::min(m_cycleMs, kStopSliceMs) : 1;
    QElapsedTimer waited;
    waited.start();
    int counter = 0;
    bool stopped = false;
    while (!tool.waitForFinished(slice) && tool.state() != QProcess::NotRunning) {
        if (stop.requested()) {
            stopped = true;
            tool.kill();
            tool.waitForFinished(-1);
            break;
        }
        const qint64 cycles = m_cycleMs > 0 ? waited.elapsed() / m_cycleMs : counter + 1;
        while (counter < cycles) {
            ++counter;
            if (counter >= kCyclesBeforeCounting)
                ShowWaitProgress(bar, baseText, baseValue, fileCount, counter);
        }
    }
    bar.setText(baseText.isEmpty() ? QStringLiteral("Progress Bar") : baseText);
    const bool crashed = tool.exitStatus() == QProcess::CrashExit;
    // After a crash, QProcess gives the number of the signal that ended the process as its exit code.
    const bool killedBySystem = crashed && tool.exitCode() == SIGKILL && !stopped;
    return {crashed ? -1 : tool.exitCode(), crashed, killedBySystem,
            QString::fromLocal8Bit(tool.readAllStandardError()).trimmed()};
}

} // namespace tessaline
