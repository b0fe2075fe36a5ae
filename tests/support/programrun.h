#pragma once

// Qt
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tessaline {

// One finished run of a program: its exit code (-1 when it did not start, crashed or did not end
// within a minute) and what it wrote.
struct ProgramRun
{
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs program with the arguments in folder, with input on its standard input, to its end.
ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QString& folder,
                      const QProcessEnvironment& environment, const QByteArray& input = {});

// The test's environment without a display: no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM.
QProcessEnvironment EnvironmentWithoutDisplay();

} // namespace tessaline
