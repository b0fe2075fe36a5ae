/*
 * Lets the user pick the output folder, opening the dialog at the current folder with "~"
 * expanded, or at the last one chosen. A cancel returns without storing or showing anything.
 */
#include "chooseoutputfolder.h"

// Qt
#include <QDir>

// Local
#include "common/dialogs.h"
#include "common/guardedsteps.h"
#include "common/paths.h"

namespace tessaline {

void ChooseOutputFolder(Dialogs& dialogs, const QString& location, const QString& currentFolder, const QString& lastFolder,
                        const RememberText& remember, const std::function<void(const QString&)>& showFolder)
{
    GuardedSteps steps(dialogs, location);
    // Step 100, reading the remembered folder, is the caller's.
    const QString current = ExpandHome(currentFolder, QDir::homePath());
    // Falls back to the remembered folder when the expanded current folder does not exist.
    const QString start = FolderExists(current) ? current : lastFolder;
    QString folder;
    steps.run(102, [&] { folder = dialogs.pickFolder(QStringLiteral("Please select folder:"), start); });
    if (steps.test(104, [&] { return folder.isEmpty(); }))
        return;
    // The folder is stored as the dialog returned it, before the trailing separator is added for
    // display.
    steps.run(106, [&] { remember(SettingKey::LastFolderDot, folder); });
    // Adds the separator only when missing: "/home/a" becomes "/home/a/", while "/" stays "/".
    steps.run(108, [&] { showFolder(folder.endsWith(NativeSeparator()) ? folder : folder + NativeSeparator()); });
}

} // namespace tessaline
