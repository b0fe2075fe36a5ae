#include "addallinfolder.h"

// Local
#include "addfoldertree.h"
#include "addingreport.h"
#include "common/dialogs.h"
#include "common/guardedsteps.h"
#include "common/stoptoken.h"
#include "folderscans.h"
#include "join/progressdisplay.h"
#include "nontextnames.h"

namespace tessaline {

namespace {
// Adds the tree's matching files and says how many; when none matched, looks once more for
// pictures under a near extension, which is what a user typing "jpg" at a folder of ".jpeg"
// files is missing. Names that are not text are told in a box once the scan is done.
FolderScans::Work AddAndReport(const QString& folder, const QStringList& patterns)
{
    return [folder, patterns](ScanOutput& output, const StopToken& stop) {
        NonTextNames nonText;
        const int added = AddFolderTree(folder, patterns, output, stop, nonText);
        if (added > 0 || stop.requested()) {
            output.tell({ScanTelling::Kind::Progress, AddedText(added)});
        } else {
            // The near files are only named; the failures of their scan are told as any other.
            QStringList near;
            ScanOutput nearOutput([&](const ScanBatch& batch) {
                near << batch.paths;
                for (const ScanTelling& telling : batch.tellings)
                    output.tell(telling);
            });
            NonTextNames nearNonText;
            if (const QStringList nearPatterns = NearPatterns(patterns); !nearPatterns.isEmpty())
                AddFolderTree(folder, nearPatterns, nearOutput, stop, nearNonText);
            nearOutput.finish();
            output.tell({ScanTelling::Kind::Progress, NothingMatchedText(patterns, folder, near)});
        }
        if (!nonText.isEmpty() && !stop.requested())
            output.tell({ScanTelling::Kind::Message, nonText.message()});
    };
}
}

void AddAllInFolder(AddAllPorts ports, const QString& lastExtension, const QString& lastFolder,
                    const RememberText& remember)
{
    // A second "Add All" while a scan runs would interleave two trees in the list.
    if (ports.scans.isScanning())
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
    steps.run(114, [&] { ports.scans.start(AddAndReport(folder, patterns)); });
}

} // namespace tessaline
