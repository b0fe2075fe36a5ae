#pragma once

// Qt
#include <QList>
#include <QProcessEnvironment>
#include <QString>

namespace tessaline {

class ProgressDisplay;
class StopToken;
class ToolCommand;

// How one run of the image tool ended.
struct ToolRunResult
{
    // The tool's exit code, or 0x80040000 plus the error number when it could not be started.
    int exitCode = 0;
    bool crashed = false;
    // Ended by SIGKILL from outside, which is how the system ends a process it has no memory for.
    bool killedBySystem = false;
    // What the tool wrote to its error output, or why it could not be started.
    QString errorText;

    bool succeeded() const { return exitCode == 0 && !crashed; }
};

// True for the exit code of a tool that could not be started.
bool IsLaunchFailureCode(int exitCode);

// Runs the image tool on the join's own thread and waits for it in short slices, each of which
// reads the stop token: once it is set the tool is ended. Runs longer than 50 cycles count on the
// progress text; every 150 cycles from then on the bar's value moves a step towards the share of
// one file. The system ends the tool when the program dies, so no tool outlives it.
class ToolRunner
{
public:
    // The tool runs with exactly this environment, in workingFolder when it is not empty. cycleMs
    // shortens the wait in tests.
    ToolRunner(QProcessEnvironment environment, QString workingFolder, int cycleMs);
    // The tool runs in the open folder instead of a path (its program named relative to it), and
    // inherits these open files, which it reads as /dev/fd/N.
    void runIn(int folder, QList<int> inheritedFiles);

    ToolRunResult RunToolAndWait(const ToolCommand& command, ProgressDisplay& bar, const QString& baseText,
                                 int baseValue, int fileCount, const StopToken& stop) const;

private:
    QProcessEnvironment m_environment;
    QString m_workingFolder;
    int m_cycleMs;
    int m_folder = -1;
    QList<int> m_inheritedFiles;
};

// The environment of a tool that runs in its job's folder: the passed variables (PATH and the
// locale), and a home, a configuration path and temporary folders all in its working folder, so
// that it reads our configuration and nothing that could undo it.
QProcessEnvironment ToolEnvironment(const QProcessEnvironment& passed);

} // namespace tessaline
