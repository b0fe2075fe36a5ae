#include "toolrunner.h"

// C++
#include <cerrno>
#include <csignal>
#include <cstring>

// Qt
#include <QEventLoop>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

// Local
#include "common/eventpump.h"
#include "common/paths.h"
#include "common/rounding.h"
#include "imagetool.h"
#include "progressdisplay.h"
#include "toolcommand.h"

namespace {
constexpr int kCyclesBeforeCounting = 50;
constexpr int kCyclesPerValueStep = 150;

// QProcess reports a failed start as "function: system message"; the message names the error.
int ErrorNumberOf(const QString& startMessage)
{
    const QString message = startMessage.section(QStringLiteral(": "), -1);
    for (int number = 1; number < 256; ++number) {
        if (message == QString::fromLocal8Bit(std::strerror(number)))
            return number;
    }
    return EIO;
}

ToolRunResult LaunchFailure(int errorNumber, const QString& why)
{
    return {LaunchFailureCode(errorNumber), false, false, why};
}

void ShowWaitProgress(ProgressDisplay& bar, const QString& baseText, int baseValue, int fileCount, int counter)
{
    PumpEvents();
    const int waited = counter - kCyclesBeforeCounting;
    bar.setText(baseText + (baseText.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("Please wait.. ")
                + QString::number(waited));
    if (waited % kCyclesPerValueStep == 0) {
        const int step = RoundHalfToEven(100.0 / fileCount / 10.0);
        const int cap = RoundHalfToEven(baseValue + 100.0 / fileCount - step);
        const double value = baseValue + double(waited / kCyclesPerValueStep) * step;
        bar.setValue(value < cap ? value : cap);
    }
    PumpEvents();
}
}

QProcessEnvironment ToolEnvironment(const QProcessEnvironment& passed, const QString& jobFolder)
{
    QProcessEnvironment environment = passed;
    // The configuration path is a list separated by ":", which the folder's path may hold; the
    // tool runs in the job's folder, so "." reaches it whatever the path.
    environment.insert(QStringLiteral("MAGICK_CONFIGURE_PATH"), QStringLiteral("."));
    // The tool also looks in the home folder for configuration; this one holds none.
    environment.insert(QStringLiteral("HOME"), jobFolder);
    environment.insert(QStringLiteral("MAGICK_TEMPORARY_PATH"), jobFolder);
    environment.insert(QStringLiteral("TMPDIR"), jobFolder);
    return environment;
}

int LaunchFailureCode(int errorNumber)
{
    return int(0x80040000u + unsigned(errorNumber));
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

void ToolRunner::stop() const
{
    if (!m_running)
        return;
    m_stopped = true;
    m_running->kill();
    m_running->waitForFinished(-1);
}

ToolRunResult ToolRunner::RunToolAndWait(const ToolCommand& command, ProgressDisplay& bar, const QString& baseText,
                                         int baseValue, int fileCount) const
{
    QString untrusted;
    if (FileExists(command.program()) && !IsTrustedToolFile(command.program(), &untrusted))
        return LaunchFailure(EACCES, QStringLiteral("The image tool ") + command.program() + QStringLiteral(" was not run: ") + untrusted);

    QProcess tool;
    tool.setProcessEnvironment(m_environment);
    tool.setWorkingDirectory(m_workingFolder);
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(command.program(), command.arguments(), QIODevice::ReadOnly);
    if (!tool.waitForStarted(-1))
        return LaunchFailure(ErrorNumberOf(tool.errorString()), tool.errorString());

    m_running = &tool;
    m_stopped = false;
    const auto notRunning = qScopeGuard([this] { m_running = nullptr; });
    int counter = 0;
    // A local event loop stands in for the cycle's sleep, so the window keeps answering while the
    // cycle runs; the tool's end cuts the cycle short, so a join is not held up by it.
    QEventLoop cycleWait;
    QTimer cycle;
    cycle.setSingleShot(true);
    QObject::connect(&cycle, &QTimer::timeout, &cycleWait, &QEventLoop::quit);
    QObject::connect(&tool, &QProcess::finished, &cycleWait, &QEventLoop::quit);
    while (tool.state() != QProcess::NotRunning) {
        PumpEvents();
        if (tool.state() != QProcess::NotRunning) {
            cycle.start(m_cycleMs);
            cycleWait.exec();
        }
        PumpEvents();
        ++counter;
        if (counter >= kCyclesBeforeCounting)
            ShowWaitProgress(bar, baseText, baseValue, fileCount, counter);
        PumpEvents();
        PumpEvents();
    }
    bar.setText(baseText.isEmpty() ? QStringLiteral("Progress Bar") : baseText);
    const bool crashed = tool.exitStatus() == QProcess::CrashExit;
    // After a crash, QProcess gives the number of the signal that ended the process as its exit code.
    const bool killedBySystem = crashed && tool.exitCode() == SIGKILL && !m_stopped;
    return {crashed ? -1 : tool.exitCode(), crashed, killedBySystem,
            QString::fromLocal8Bit(tool.readAllStandardError()).trimmed()};
}
