#include "chooseoutputfolder.h"

// Local
#include "common/dialogs.h"
#include "common/guardedsteps.h"
#include "common/paths.h"

void ChooseOutputFolder(Dialogs& dialogs, const QString& location, const QString& lastFolder, const RememberText& remember,
                        const std::function<void(const QString&)>& showFolder)
{
    GuardedSteps steps(dialogs, location);
    // Step 100, reading the remembered folder, is the caller's.
    QString folder;
    steps.run(102, [&] { folder = dialogs.pickFolder(QStringLiteral("Please select folder:"), lastFolder); });
    if (steps.test(104, [&] { return folder.isEmpty(); }))
        return;
    steps.run(106, [&] { remember(QStringLiteral("LastFolderDot"), folder); });
    steps.run(108, [&] { showFolder(folder.endsWith(NativeSeparator()) ? folder : folder + NativeSeparator()); });
}
