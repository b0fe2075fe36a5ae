/*
 * Chooses between the window and the command line and runs the latter: WantsCommandLine reads raw
 * argv before any application object exists, OpenWithPaths prepares a window start's paths, and
 * RunCommandLine answers help, version, a usage error or a join.
 */
#include "commandline.h"

// C++
#include <cstdio>
#include <cstring>

// Qt
#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>

// Local
#include "common/paths.h"
#include "commandlinerequest.h"
#include "joincommand.h"
#include "stderrdialogs.h"

namespace tessaline {

namespace {
constexpr int kUsageError = 2;
}

bool WantsCommandLine(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        // A lone "-" is not an option; "tessaline a.jpg --join" counts, since any option before
        // "--" does.
        if (argv[i][0] == '-' && argv[i][1] != '\0')
            return true;
    }
    return false;
}

QStringList OpenWithPaths(const QStringList& arguments)
{
    QStringList paths = arguments.mid(1);
    // Only a "--" in first place is dropped, so after it "-x.jpg" is kept as a path.
    if (!paths.isEmpty() && paths.first() == QLatin1String("--"))
        paths.removeFirst();
    const QString current = QDir::currentPath();
    for (QString& path : paths)
        path = QDir::cleanPath(AbsoluteFrom(current, path));
    return paths;
}

int RunCommandLine(const QStringList& arguments)
{
    const CommandLineRequest request = ParseCommandLine(arguments, QDir::currentPath());
    switch (request.action) {
    case CommandLineRequest::Action::Help:
        std::fputs(CommandLineHelp().toLocal8Bit().constData(), stdout);
        return 0;
    case CommandLineRequest::Action::Version:
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    case CommandLineRequest::Action::UsageError:
        WriteToStandardError(QStringLiteral("tessaline: ") + request.usageError
                             + QStringLiteral("\nTry 'tessaline --help'."));
        return kUsageError;
    case CommandLineRequest::Action::Join:
        // Only Join goes on to the job, with settings read from the system environment.
        break;
    }
    return RunJoinCommand(request, JoinEnvironment::FromVariables(QProcessEnvironment::systemEnvironment()));
}

} // namespace tessaline
