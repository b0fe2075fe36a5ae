#include "instancesocket.h"

// POSIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcessEnvironment>

// Local
#include "join/joinenvironment.h"

namespace tessaline {

namespace {
bool IsPrivateFolder(const QByteArray& folder)
{
    struct stat info {};
    return ::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0;
}

// Another user's socket is never connected to, so no file of ours goes to someone else's window.
bool IsOurSocket(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode)
        && info.st_uid == ::getuid();
}
}

QString InstanceSocketPath(const QProcessEnvironment& variables)
{
    // A relative runtime folder is no folder of the session but the folder the program starts
    // in, different for each start: it counts as unset, as the variable's rules say.
    QString runtime = variables.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!QDir::isAbsolutePath(runtime))
        runtime.clear();
    const QString folder = runtime.isEmpty() ? PrivateTemporaryFolder(QDir::tempPath())
                                             : QDir::cleanPath(runtime) + QStringLiteral("/tessaline");
    const QByteArray native = QFile::encodeName(folder);
    ::mkdir(native.constData(), 0700);
    if (!IsPrivateFolder(native))
        return {};
    return folder + QStringLiteral("/window");
}

bool PeerIsThisUser(qintptr socketDescriptor)
{
    struct ucred peer {};
    socklen_t length = sizeof peer;
    return ::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0
        && peer.uid == ::getuid();
}

std::unique_ptr<QLocalSocket> ConnectToWindow(const QString& socketPath, int timeoutMs)
{
    if (socketPath.isEmpty() || !IsOurSocket(socketPath))
        return nullptr;
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(socketPath);
    if (!socket->waitForConnected(timeoutMs) || !PeerIsThisUser(socket->socketDescriptor()))
        return nullptr;
    return socket;
}

} // namespace tessaline
