#pragma once

// C++
#include <functional>
#include <optional>

// Qt
#include <QObject>
#include <QStringList>

class QLocalSocket;
class QSocketNotifier;

namespace tessaline {

class OpenRequestReader;

// The running window's end of the socket: takes the paths of later starts of the same user and
// hands them to the window, then answers with the window's list.
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    // Answers the start: with the window's list once the paths are added, or with nothing when
    // the window turned them away.
    using Reply = std::function<void(const std::optional<QStringList>& listed)>;
    // Adds the paths to the window and replies, then or later (a folder's scan ends after the
    // handler returns).
    using OpenHandler = std::function<void(const QStringList& paths, const Reply& reply)>;

    InstanceServer(QString socketPath, OpenHandler handler, QObject* parent = nullptr);
    ~InstanceServer() override;
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Starts listening, in place of a socket that a killed window left; false when another window
    // of this user listens already or the socket cannot be made (this window then takes no files).
    bool listen();
    // Stops taking files and removes the socket, unless another window's has taken its name: a
    // closing window leaves later starts to open their own.
    void close();

private:
    bool isListening() const { return m_listening >= 0; }
    void accept();
    void turnAwayOne();
    void take(int connection);
    void answer(QLocalSocket& socket, OpenRequestReader& reader);

    QString m_socketPath;
    OpenHandler m_handler;
    int m_listening = -1;
    // The socket file this window made, told from one another window put in its place.
    quint64 m_socketFile = 0;
    QSocketNotifier* m_waiting = nullptr;
    // Held open to be given up when the descriptors have run out (see turnAwayOne).
    int m_spare = -1;
    int m_connections = 0;
};

} // namespace tessaline
