#include "addfoldertree.h"

// Qt
#include <QStringList>

// Local
#include "common/busystate.h"
#include "common/paths.h"
#include "filelist.h"
#include "filelisting.h"
#include "folderscan.h"
#include "nontextnames.h"
#include "throttledpump.h"

namespace tessaline {

namespace {
bool IsLeftOut(const QString& name)
{
    return name.startsWith(QLatin1Char('~')) || name.startsWith(QLatin1Char('.'));
}
}

int AddFolderTree(const QString& folder, const QStringList& patterns, FileList& files, Dialogs& dialogs,
                  const BusyState& busy, NonTextNames& nonText)
{
    int added = 0;
    const QChar separator = NativeSeparator();
    // A root folder gives a doubled separator here, which NormalizePath takes out of every path.
    QStringList folders{folder + separator};
    GetSubDirectories2016(folders, true, dialogs, busy, nonText);
    for (const QString& entry : std::as_const(folders)) {
        if (busy.stopRequested())
            return added;
        const QString listed = entry.chopped(1);
        // A name holds no separator, so normalising the folder part once gives the same paths.
        const QString folderPart = NormalizePath(listed + separator, separator);
        // The listing has just opened every name it returns, so they are not opened again here.
        QStringList nonTextNames;
        const QStringList names = ListFilesInFolder(listed, patterns, &nonTextNames);
        for (const QString& name : std::as_const(nonTextNames)) {
            if (!IsLeftOut(name))
                nonText.add(listed, NonTextNames::Kind::File);
        }
        for (const QString& name : names) {
            PumpEventsThrottled();
            // The events may have closed the window: its list takes nothing more.
            if (busy.stopRequested())
                return added;
            if (!IsLeftOut(name)) {
                files.append(folderPart + name);
                ++added;
            }
        }
    }
    return added;
}

bool RunScanAlone(BusyState& busy, const std::function<void()>& scan)
{
    if (busy.isScanning())
        return false;
    const BusyState::Hold scanning(busy, BusyState::Work::Scan);
    scan();
    return true;
}

} // namespace tessaline
