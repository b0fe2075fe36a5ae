#include "instanceserver.h"

// C++
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

// POSIX
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Qt
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

// Local
#include "instanceprotocol.h"
#include "instancesocket.h"

namespace tessaline {

namespace {
constexpr int kLivenessTimeoutMs = 1000;
// The most connections the window holds at once; later ones wait for a place in the system's queue,
// so that connections left open cannot take every descriptor.
constexpr int kMostConnections = 16;
// How long a connection may take to send its request.
constexpr int kRequestTimeoutMs = 5000;
// How many connections the system queues for the window before it takes them.
constexpr int kQueuedConnections = 50;

// The identity of the file at path (its inode), 0 when there is none.
quint64 FileIdentity(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}
}

InstanceServer::InstanceServer(QString socketPath, OpenHandler handler, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_handler(std::move(handler))
{
}

InstanceServer::~InstanceServer()
{
    close();
}

// The socket is listened on here, not by QLocalServer, which removes the socket file for good when
// it cannot take a connection (no descriptor left), and would take every connection it is offered.
bool InstanceServer::listen()
{
    // A window of ours that is there, even one too busy to answer yet, keeps its socket.
    if (m_socketPath.isEmpty() || isListening() || ConnectToWindow(m_socketPath, kLivenessTimeoutMs))
        return false;
    const QByteArray path = QFile::encodeName(m_socketPath);
    sockaddr_un address {};
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Nobody of ours is there: the socket of a killed window, or one that is not ours, in our own
    // private folder (mode 0700), where the socket needs no mode of its own.
    ::unlink(path.constData());
    if (listening < 0 || ::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listening, kQueuedConnections) != 0) {
        if (listening >= 0)
            ::close(listening);
        return false;
    }
    m_listening = listening;
    m_socketFile = FileIdentity(path);
    m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_waiting = new QSocketNotifier(qintptr(listening), QSocketNotifier::Read, this);
    connect(m_waiting, &QSocketNotifier::activated, this, &InstanceServer::accept);
    return true;
}

void InstanceServer::close()
{
    if (!isListening())
        return;
    delete m_waiting;
    m_waiting = nullptr;
    ::close(std::exchange(m_listening, -1));
    const QByteArray path = QFile::encodeName(m_socketPath);
    if (FileIdentity(path) == m_socketFile)
        ::unlink(path.constData());
    if (m_spare >= 0)
        ::close(std::exchange(m_spare, -1));
}

void InstanceServer::accept()
{
    while (m_connections < kMostConnections) {
        const int connection = ::accept4(m_listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection >= 0) {
            take(connection);
            continue;
        }
        if (errno == EMFILE || errno == ENFILE)
            turnAwayOne();
        return;
    }
    // The others wait in the system's queue until a place is free.
    m_waiting->setEnabled(false);
}

// Out of descriptors, a waiting connection would wake the loop again and again: the spare
// descriptor makes room to take it and close it at once. Its start opens its own window; this one
// goes on listening.
void InstanceServer::turnAwayOne()
{
    if (m_spare < 0) {
        m_waiting->setEnabled(false);
        return;
    }
    ::close(m_spare);
    const int connection = ::accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0)
        ::close(connection);
    m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void InstanceServer::take(int connection)
{
    if (!PeerIsThisUser(connection)) {
        ::close(connection);
        return;
    }
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(connection)) {
        ::close(connection);
        delete socket;
        return;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    ++m_connections;
    // Queued, so that it never runs while the server goes.
    connect(socket, &QObject::destroyed, this, [this] {
        --m_connections;
        if (m_waiting)
            m_waiting->setEnabled(true);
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

void InstanceServer::answer(QLocalSocket& socket, OpenRequestReader& reader)
{
    // A readiness told before the connection was dropped.
    if (!socket.isOpen())
        return;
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
    if (isListening())
        m_handler(reader.paths(), reply);
    else
        reply(std::nullopt);
}

} // namespace tessaline
