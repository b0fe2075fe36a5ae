/*
 * Connects to the running window, writes the encoded request and reads its reply, all against one
 * deadline. Writing and each wait get only the time still left, so the whole exchange stays within
 * timeoutMs.
 */
#include "instanceclient.h"

// Qt
#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalSocket>

// Local
#include "instanceprotocol.h"
#include "instancesocket.h"

namespace tessaline {

std::optional<QStringList> HandToRunningWindow(const QString& socketPath, const QStringList& paths, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    const std::unique_ptr<QLocalSocket> socket = ConnectToWindow(socketPath, timeoutMs);
    if (!socket)
        return std::nullopt;
    socket->write(EncodeOpenRequest(paths));
    if (!socket->waitForBytesWritten(int(deadline.remainingTime())))
        return std::nullopt;
    QDataStream reply(socket.get());
    while (socket->waitForReadyRead(int(deadline.remainingTime()))) {
        // Each arrival retries the whole reply; an incomplete one leaves the stream as it was,
        // while corrupt data ends the wait.
        if (std::optional<OpenReply> answer = ReadOpenReply(reply))
            return answer->accepted ? std::optional(answer->listed) : std::nullopt;
        if (reply.status() == QDataStream::ReadCorruptData)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tessaline
