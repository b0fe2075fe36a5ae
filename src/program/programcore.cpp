#include "programcore.h"

// Qt
#include <QCoreApplication>

// Local
#include "common/guardedsteps.h"

namespace tessaline {

ProgramCore::ProgramCore(Dialogs& dialogs, Desktop& desktop, JoinEnvironment joinEnvironment, QString folder)
    : programFolder(folder.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(folder))
    , settings(dialogs)
    , join(JoinJobPorts{progress, dialogs, busy}, std::move(joinEnvironment),
           OperationLocation(QStringLiteral("Form1"), QStringLiteral("PushButton2_Click")))
    , samples(programFolder, settings, dialogs, desktop)
{
}

} // namespace tessaline
