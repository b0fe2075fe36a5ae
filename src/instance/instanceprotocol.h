#pragma once

// C++
#include <optional>

// Qt
#include <QByteArray>
#include <QStringList>

class QDataStream;

namespace tessaline {

// What a later start and the running window say to each other on the socket: the start sends the
// paths to open, the window answers whether it took them and its list afterwards.

struct OpenReply
{
    bool accepted = false;
    QStringList listed;
};

QByteArray EncodeOpenRequest(const QStringList& paths);
QByteArray EncodeOpenReply(const OpenReply& reply);
// The whole message once it has arrived; nothing while a part is missing or when it is garbled.
std::optional<QStringList> ReadOpenRequest(QDataStream& stream);
std::optional<OpenReply> ReadOpenReply(QDataStream& stream);

} // namespace tessaline
