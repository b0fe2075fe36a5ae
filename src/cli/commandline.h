#pragma once

// Qt
#include <QStringList>

namespace tessaline {

// Whether a start runs the command line rather than the window: it does when an option comes
// before any "--". Decided from the raw arguments, before an application object is made, so that
// the command line needs no display.
bool WantsCommandLine(int argc, const char* const* argv);

// The files and folders a start without options opens the window with, made absolute against the
// current folder; a leading "--" is taken away.
QStringList OpenWithPaths(const QStringList& arguments);

// Runs the command line to its end under a QCoreApplication; the program's exit status, 2 for a
// usage error.
int RunCommandLine(const QStringList& arguments);

} // namespace tessaline
