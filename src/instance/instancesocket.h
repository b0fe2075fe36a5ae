#pragma once

// C++
#include <memory>

// Qt
#include <QString>

class QLocalSocket;
class QProcessEnvironment;

namespace tessaline {

// The socket on which a running window takes files from later starts. It lives in a folder that
// is the user's alone (mode 0700): $XDG_RUNTIME_DIR/tessaline, or without that variable (or with a
// relative one) the per-user temporary folder. The folder is made when missing; "" when it cannot be made or is not
// the user's alone, and then every start opens its own window.
QString InstanceSocketPath(const QProcessEnvironment& variables);

// True when the process at the other end of the connected local socket runs as this user.
bool PeerIsThisUser(qintptr socketDescriptor);

// A connection to the window listening at socketPath; nothing when no window of this user
// listens there (no socket, a stale one, or one that another user made).
std::unique_ptr<QLocalSocket> ConnectToWindow(const QString& socketPath, int timeoutMs);

} // namespace tessaline
