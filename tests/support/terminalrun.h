#pragma once

// C++
#include <functional>

// Qt
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tessaline {

// One finished run of a program on a pseudo-terminal: its exit code (-1 when it did not start,
// crashed or went a minute without a word) and all it wrote, standard output and error as one.
struct TerminalRun
{
    int exitCode = -1;
    QByteArray output;
};

// Runs program with the arguments in folder on a new pseudo-terminal the given number of columns
// wide, as from a terminal window, to its end. seen, when set, gets the output so far each time
// more arrives, so that a test can act on what the program has shown.
TerminalRun RunOnTerminal(const QString& program, const QStringList& arguments, const QString& folder,
                          const QProcessEnvironment& environment, int columns,
                          const std::function<void(const QByteArray& outputSoFar)>& seen = {});

} // namespace tessaline
