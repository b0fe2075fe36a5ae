/*
 * Runs a program to its end with given input, folder and environment, and builds an environment
 * with no display for such runs.
 */
#include "programrun.h"

// Qt
#include <QProcess>

namespace tessaline {

ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QString& folder,
                      const QProcessEnvironment& environment, const QByteArray& input)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.write(input);
    // Closing the write channel gives the program end of input after the bytes.
    process.closeWriteChannel();
    ProgramRun run;
    // On a 60-second timeout or a crash the process is killed and waited for, and exitCode keeps
    // ProgramRun's default.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
    } else {
        run.exitCode = process.exitCode();
    }
    // Output is read on both paths, so a killed run still returns what it printed.
    run.standardOutput = process.readAllStandardOutput();
    run.standardError = process.readAllStandardError();
    return run;
}

QProcessEnvironment EnvironmentWithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these a Qt program finds no X11 or Wayland display and is told no platform plugin.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    return environment;
}

} // namespace tessaline
