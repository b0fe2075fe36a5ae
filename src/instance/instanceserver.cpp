#include "instanceserver.h"

// Qt
#include <QDataStream>
#include <QLocalSocket>
#include <QPointer>

// Local
#include "instanceprotocol.h"
#include "instancesocket.h"

namespace tessaline {

namespace {
constexpr int kLivenessTimeoutMs = 1000;
}

InstanceServer::InstanceServer(QString socketPath, OpenHandler handler, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_handler(std::move(handler))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

bool InstanceServer::listen()
{
    // The server makes its socket beside the name and renames it there, in place of whatever was
    // there: a window of ours that is there, even one too busy to answer yet, keeps its socket.
    if (m_socketPath.isEmpty() || ConnectToWindow(m_socketPath, kLivenessTimeoutMs))
        return false;
    // Nobody of ours is there: the socket of a killed window, or one that is not ours in our own
    // private folder.
    QLocalServer::removeServer(m_socketPath);
    return m_server.listen(m_socketPath);
}

void InstanceServer::close()
{
    m_server.close();
}

void InstanceServer::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        // Queued: a request is handled from the event loop, never inside the socket's own signal, and
        // a handler that is still to run when its socket goes is dropped with it. A socket whose start
        // hung up is deleted later, back in the event loop, so it lives until its handler returns.
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { answer(socket); }, Qt::QueuedConnection);
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(socket, [this, socket] { answer(socket); }, Qt::QueuedConnection);
    }
}

void InstanceServer::answer(QLocalSocket* socket)
{
    std::optional<QStringList> paths;
    {
        QDataStream stream(socket);
        paths = ReadOpenRequest(stream);
        // Whatever wrote it is no later start of ours; waiting for more would only hold its bytes.
        if (stream.status() == QDataStream::ReadCorruptData) {
            socket->abort();
            return;
        }
    }
    if (!paths)
        return;
    // The reply may come after a folder's scan, and a start that gave up waiting is gone by then.
    const Reply reply = [asker = QPointer<QLocalSocket>(socket)](const std::optional<QStringList>& listed) {
        if (!asker)
            return;
        asker->write(EncodeOpenReply({listed.has_value(), listed.value_or(QStringList())}));
        asker->flush();
    };
    if (m_server.isListening())
        m_handler(*paths, reply);
    else
        reply(std::nullopt);
}

} // namespace tessaline
