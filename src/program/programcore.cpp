/*
 * Builds the program's parts other than the window from the dialogs, the desktop and the join
 * environment it is handed.
 */
#include "programcore.h"

// Qt
#include <QCoreApplication>

namespace tessaline {

// Members initialise in declaration order. samples reads the programFolder member, since folder
// has been moved from, and join takes progress and busy, which are already built.
ProgramCore::ProgramCore(Dialogs& dialogs, Desktop& desktop, JoinEnvironment joinEnvironment, QString folder)
    : programFolder(folder.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(folder))
    , settings(dialogs)
    , join(JoinJobPorts{progress, busy}, std::move(joinEnvironment))
    , samples(programFolder, settings, dialogs, desktop)
{
}

} // namespace tessaline
