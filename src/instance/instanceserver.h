#pragma once

// C++
#include <functional>
#include <optional>

// Qt
#include <QLocalServer>
#include <QObject>
#include <QStringList>

class QLocalSocket;

namespace tessaline {

// The running window's end of the socket: takes the paths of later starts of the same user and
// hands them to the window, then answers with the window's list.
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    // Adds the paths to the window; its list afterwards, or nothing when it turned them away.
    using OpenHandler = std::function<std::optional<QStringList>(const QStringList& paths)>;

    InstanceServer(QString socketPath, OpenHandler handler, QObject* parent = nullptr);

    // Starts listening, in place of a socket that a killed window left; false when another window
    // of this user listens already or the socket cannot be made (this window then takes no files).
    bool listen();
    // Stops taking files: a closing window leaves later starts to open their own.
    void close();

private:
    void accept();
    void answer(QLocalSocket* socket);

    QString m_socketPath;
    OpenHandler m_handler;
    QLocalServer m_server;
};

} // namespace tessaline
