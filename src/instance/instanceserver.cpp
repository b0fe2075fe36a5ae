#include "instanceserver.h"

// C++
#include <memory>

// Qt
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

// Local
#include "instanceprotocol.h"
#include "instancesocket.h"

namespace tessaline {

namespace {
constexpr int kLivenessTimeoutMs = 1000;
// The most connections the window holds at once; later ones wait for a place, those beyond the
// server's queue in the system's, so that connections left open cannot take every descriptor.
constexpr int kMostConnections = 16;
// How long a connection may take to send its request.
constexpr int kRequestTimeoutMs = 5000;
}

InstanceServer::InstanceServer(QString socketPath, OpenHandler handler, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_handler(std::move(handler))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(kMostConnections);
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
    while (m_connections < kMostConnections) {
        QLocalSocket* socket = m_server.nextPendingConnection();
        if (!socket)
            return;
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        ++m_connections;
        // Queued, so that it never runs while the server goes.
        connect(socket, &QObject::destroyed, this, [this] {
            --m_connections;
            accept();
        }, Qt::QueuedConnection);
        const auto reader = std::make_shared<OpenRequestReader>();
        // Queued: a request is handled from the event loop, never inside the socket's own signal, and
        // a handler that is still to run when its socket goes is dropped with it. A socket whose start
        // hung up is deleted later, back in the event loop, so it lives until its handler returns.
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, reader] { answer(*socket, *reader); },
                Qt::QueuedConnection);
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(socket, [this, socket, reader] { answer(*socket, *reader); }, Qt::QueuedConnection);
        // A start sends its request at once: a connection still without one holds a place for nothing.
        QTimer::singleShot(kRequestTimeoutMs, socket, [socket, reader] {
            if (reader->state() == OpenRequestReader::State::Reading)
                socket->abort();
        });
    }
}

void InstanceServer::answer(QLocalSocket& socket, OpenRequestReader& reader)
{
    // One request a connection: what comes after it is no later start of ours.
    if (reader.state() == OpenRequestReader::State::Whole) {
        if (socket.bytesAvailable() > 0)
            socket.abort();
        return;
    }
    switch (reader.readFrom(socket)) {
    case OpenRequestReader::State::Reading:
        return;
    case OpenRequestReader::State::Garbled:
        // Whatever wrote it is no later start of ours; waiting for more would only hold its bytes.
        socket.abort();
        return;
    case OpenRequestReader::State::Whole:
        break;
    }
    // The reply may come after a folder's scan, and a start that gave up waiting is gone by then.
    const Reply reply = [asker = QPointer<QLocalSocket>(&socket)](const std::optional<QStringList>& listed) {
        if (!asker)
            return;
        asker->write(EncodeOpenReply({listed.has_value(), listed.value_or(QStringList())}));
        asker->flush();
    };
    if (m_server.isListening())
        m_handler(reader.paths(), reply);
    else
        reply(std::nullopt);
}

} // namespace tessaline
