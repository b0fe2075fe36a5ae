#include "qtdesktop.h"

// Qt
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace tessaline {

bool QtDesktop::openFolder(const QString& folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void QtDesktop::openAddress(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address));
}

bool QtDesktop::openFile(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {
const QString kFileManagerService = QStringLiteral("org.freedesktop.FileManager1");

// Whether a file manager answers on the bus, or the bus would start one: asked before the call,
// which is made without waiting, so that a desktop without one is known at once.
bool FileManagerAnswers(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface* names = bus.interface();
    if (names->isServiceRegistered(kFileManagerService))
        return true;
    const QDBusReply<QStringList> startable = names->call(QStringLiteral("ListActivatableNames"));
    return startable.isValid() && startable.value().contains(kFileManagerService);
}
}

bool QtDesktop::showInFolder(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!FileManagerAnswers(bus))
        return openFolder(folder);
    QDBusMessage call = QDBusMessage::createMethodCall(kFileManagerService,
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       kFileManagerService, QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Asked without waiting: the window keeps answering while the bus starts the file manager, and
    // should it fail the folder opens in whatever program the desktop opens folders with.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder] {
        if (watcher->isError())
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        watcher->deleteLater();
    });
    return true;
}

} // namespace tessaline
