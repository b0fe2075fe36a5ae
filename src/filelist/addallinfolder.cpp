#include "addallinfolder.h"

// Local
#include "common/busystate.h"
#include "common/dialogs.h"
#include "common/guardedsteps.h"
#include "addfoldertree.h"
#include "pathlist.h"
#include "addingreport.h"
#include "filelist.h"
#include "join/progressdisplay.h"
#include "nontextnames.h"

namespace tessaline {

namespace {
// Adds the tree's matching files and says how many; when none matched, looks once more for
// pictures under a near extension, which is what a user typing "jpg" at a folder of ".jpeg"
// files is missing. Names that are not text are told in a box once the scan is done.
void AddAndReport(const AddAllPorts& ports, const QString& folder, const QStringList& patterns)
{
    NonTextNames nonText;
    const int added = AddFolderTree(folder, patterns, ports.files, ports.dialogs, ports.busy, nonText);
    if (added > 0 || ports.busy.stopRequested()) {
        ports.progress.setText(AddedText(added));
    } else {
        PathList near;
        NonTextNames nearNonText;
        if (const QStringList nearPatterns = NearPatterns(patterns); !nearPatterns.isEmpty())
            AddFolderTree(folder, nearPatterns, near, ports.dialogs, ports.busy, nearNonText);
        ports.progress.setText(NothingMatchedText(patterns, folder, near.paths()));
    }
    if (!nonText.isEmpty() && !ports.busy.stopRequested())
        ports.dialogs.showMessage(nonText.message());
}
}

void AddAllInFolder(AddAllPorts ports, const QString& lastExtension, const QString& lastFolder,
                    const RememberText& remember)
{
    // A second "Add All" while a scan pumps events would interleave two trees in the list.
    if (ports.busy.isScanning())
        return;
    GuardedSteps steps(ports.dialogs, ports.location);
    QString extension;
    steps.run(100, [&] {
        extension = ports.dialogs.askText(QStringLiteral("Enter file extension to load:\r\r(* for all files, txt for "
                                                         "all txt files, doc for all doc files, etc.)"),
                                          lastExtension);
    });
    if (steps.test(102, [&] { return extension.isEmpty(); }))
        return;
    steps.run(104, [&] { remember(SettingKey::Extension, extension); });
    const QStringList patterns = ExtensionPatterns(extension);
    if (patterns.isEmpty()) {
        ports.progress.setText(QStringLiteral("No files added: \"%1\" is no extension.").arg(extension));
        return;
    }
    QString folder;
    steps.run(106, [&] { folder = ports.dialogs.pickFolder(QStringLiteral("Please select folder:"), lastFolder); });
    if (steps.test(108, [&] { return folder.isEmpty(); }))
        return;
    steps.run(110, [&] { remember(SettingKey::LastFolder, folder); });
    // No steps 112 and 116: the hourglass around the scan follows the busy state's hold.
    steps.run(114, [&] {
        RunScanAlone(ports.busy, [&] { AddAndReport(ports, folder, patterns); });
    });
}

} // namespace tessaline
