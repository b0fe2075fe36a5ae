#include "addallinfolder.h"

// Local
#include "common/busystate.h"
#include "common/dialogs.h"
#include "common/guardedsteps.h"
#include "addfoldertree.h"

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
    steps.run(104, [&] { remember(QStringLiteral("Extension"), extension); });
    QString folder;
    steps.run(106, [&] { folder = ports.dialogs.pickFolder(QStringLiteral("Please select folder:"), lastFolder); });
    if (steps.test(108, [&] { return folder.isEmpty(); }))
        return;
    steps.run(110, [&] { remember(QStringLiteral("LastFolder"), folder); });
    // No steps 112 and 116: the hourglass around the scan follows the busy state's hold.
    steps.run(114, [&] {
        RunScanAlone(ports.busy, [&] {
            AddFolderTree(folder, QStringLiteral("*.") + extension, ports.files, ports.dialogs, ports.busy);
        });
    });
}
