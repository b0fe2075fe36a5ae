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
#include "filelist.h"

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

bool AddDroppedPaths(const QStringList& paths, FileList& files, Dialogs& dialogs, BusyState& busy)
{
    const auto addAll = [&] {
        for (const QString& path : paths) {
            if (busy.stopRequested())
                return;
            if (FolderExists(path))
                AddFolderTree(path, QStringLiteral("*.*"), files, dialogs, busy);
            else if (FileExists(path))
                files.append(path);
        }
    };
    if (std::none_of(paths.begin(), paths.end(), FolderExists)) {
        addAll();
        return true;
    }
    return RunScanAlone(busy, addAll);
}

