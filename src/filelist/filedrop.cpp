#include "filedrop.h"

// C++
#include <algorithm>

// Qt
#include <QMimeData>
#include <QUrl>

// Local
#include "addfoldertree.h"
#include "common/busystate.h"
#include "common/paths.h"
#include "addingreport.h"
#include "filelist.h"
#include "join/progressdisplay.h"

namespace tessaline {

QStringList DroppedPaths(const QMimeData& data)
{
    QStringList paths;
    if (!data.hasUrls())
        return paths;
    const QList<QUrl> urls = data.urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

bool AcceptsDrop(const QMimeData& data)
{
    return !DroppedPaths(data).isEmpty();
}

bool AddDroppedPaths(const QStringList& paths, FileList& files, Dialogs& dialogs, BusyState& busy,
                     ProgressDisplay& progress)
{
    const auto addAll = [&] {
        int added = 0;
        for (const QString& path : paths) {
            if (busy.stopRequested())
                break;
            if (FolderExists(path)) {
                added += AddFolderTree(path, {QStringLiteral("*.*")}, files, dialogs, busy);
            } else if (FileExists(path)) {
                files.append(path);
                ++added;
            }
        }
        progress.setText(added > 0 ? AddedText(added)
                                   : QStringLiteral("No files added: what was dropped holds no files."));
    };
    if (std::none_of(paths.begin(), paths.end(), FolderExists)) {
        addAll();
        return true;
    }
    return RunScanAlone(busy, addAll);
}

} // namespace tessaline
