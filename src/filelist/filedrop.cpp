#include "filedrop.h"

// C++
#include <algorithm>

// Qt
#include <QMimeData>
#include <QUrl>

// Local
#include "addfoldertree.h"
#include "common/paths.h"
#include "filelist.h"
#include "scaninterlock.h"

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

bool AddDroppedPaths(const QStringList& paths, FileList& files, Dialogs& dialogs, ScanInterlock& scans)
{
    const auto addAll = [&] {
        for (const QString& path : paths) {
            if (FolderExists(path))
                AddFolderTree(path, QStringLiteral("*.*"), files, dialogs);
            else if (FileExists(path))
                files.append(path);
        }
    };
    if (std::none_of(paths.begin(), paths.end(), FolderExists)) {
        addAll();
        return true;
    }
    return scans.runAlone(addAll);
}

