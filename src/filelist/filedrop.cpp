/*
 * Turns the file addresses of a drop into this machine's paths and other machines' addresses, then
 * adds both through one scan work. That work appends files, walks folder trees, and ends with a
 * progress text and one box naming what was refused. Work for paths that hold no folder runs at
 * once on the calling thread. Work with a folder goes to a scan thread of its own, and a refusal
 * by start while another scan runs is returned to the caller as false.
 */
#include "filedrop.h"

// C++
#include <algorithm>

// Qt
#include <QFile>
#include <QMimeData>
#include <QUrl>

// Local
#include "addfoldertree.h"
#include "addingreport.h"
#include "common/paths.h"
#include "common/stoptoken.h"
#include "folderscans.h"
#include "nontextnames.h"
#include "scanoutput.h"

namespace tessaline {

namespace {
bool NamesThisMachine(const QUrl& url)
{
    const QString host = url.host();
    // The host comparison ignores case, so "LOCALHOST" counts as this machine as well.
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

// The path's bytes as the address escapes them: decoding the escapes as text first would turn a
// name that is no text into one that names nothing.
QString LocalPath(const QUrl& url)
{
    return QFile::decodeName(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QString RefusedText(const QStringList& otherMachines)
{
    if (otherMachines.isEmpty())
        return QString();
    return QStringLiteral("Not added: these files are on another computer. Copy them to this one first.\r\n")
           + otherMachines.join(QStringLiteral("\r\n"));
}

// How the items reached the list: the bar's word for nothing added names the way.
enum class ItemsCame { Dropped, OpenedWith };

QString NothingAddedText(ItemsCame came)
{
    return came == ItemsCame::Dropped ? QStringLiteral("No files added: what was dropped holds no files.")
                                      : QStringLiteral("No files added: what the program was opened with holds no files.");
}

bool AddItems(const DroppedItems& items, FolderScans& scans, ItemsCame came)
{
    // The lambda captures items and came by value because it may still run on the scan's thread
    // after the caller's items are gone.
    const auto addAll = [items, came](ScanOutput& output, const StopToken& stop) {
        int added = 0;
        NonTextNames nonText;
        QStringList missing;
        for (const QString& path : items.paths) {
            if (stop.requested())
                break;
            if (FolderExists(path)) {
                added += AddFolderTree(path, {QStringLiteral("*.*")}, output, stop, nonText);
            } else if (FileExists(path)) {
                output.append(path);
                ++added;
            } else if (!nonText.addIfNotText(path)) {
                missing << path;
            }
        }
        // The count is told even after a stop, but it is told before the stop check, so only the
        // refusal box is held back here.
        output.tell({ScanTelling::Kind::Progress, added > 0 ? AddedText(added) : NothingAddedText(came)});
        if (stop.requested())
            return;
        QStringList refused{MissingFilesText(missing), RefusedText(items.otherMachines), nonText.message()};
        // Empty parts are dropped so the box shows no blank sections. For example, if only missing
        // paths exist, the box holds that one text alone.
        refused.removeAll(QString());
        if (!refused.isEmpty())
            output.tell({ScanTelling::Kind::Message, refused.join(QStringLiteral("\r\n\r\n"))});
    };
    // Without any existing folder nothing needs a thread, so the work runs here and always counts
    // as accepted.
    if (std::none_of(items.paths.begin(), items.paths.end(), FolderExists)) {
        scans.runHere(addAll);
        return true;
    }
    return scans.start(addAll);
}
}

QString MissingFilesText(const QStringList& missing)
{
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("Not added: these files are not there.\r\n") + PathLines(missing);
}

DroppedItems ReadDrop(const QMimeData& data)
{
    DroppedItems items;
    if (!data.hasUrls())
        return items;
    const QList<QUrl> urls = data.urls();
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        if (NamesThisMachine(url))
            items.paths << LocalPath(url);
        else
            items.otherMachines << url.toString();
    }
    return items;
}

bool AcceptsDrop(const QMimeData& data)
{
    const DroppedItems items = ReadDrop(data);
    // An address of another machine alone is enough to accept the drop, so the refusal box can
    // name it.
    return !items.paths.isEmpty() || !items.otherMachines.isEmpty();
}

bool AddDroppedItems(const DroppedItems& items, FolderScans& scans)
{
    return AddItems(items, scans, ItemsCame::Dropped);
}

bool AddOpenedWithPaths(const QStringList& paths, FolderScans& scans)
{
    return AddItems({paths, {}}, scans, ItemsCame::OpenedWith);
}

} // namespace tessaline
