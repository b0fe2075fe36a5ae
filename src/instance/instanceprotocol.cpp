#include "instanceprotocol.h"

// Qt
#include <QDataStream>
#include <QIODevice>

namespace tessaline {

namespace {
// Tells a message of this program, in this form, from anything else that writes to the socket.
constexpr quint32 kOpenRequest = 0x54534c31;
constexpr quint32 kOpenReply = 0x54534c32;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

// Reads one message whose body read takes from the stream; the stream is left as it was while the
// message is incomplete.
template <typename Body>
bool ReadMessage(QDataStream& stream, quint32 expectedKind, Body read)
{
    stream.setVersion(kStreamVersion);
    stream.startTransaction();
    quint32 kind = 0;
    stream >> kind;
    read();
    if (!stream.commitTransaction())
        return false;
    return kind == expectedKind;
}
}

QByteArray EncodeOpenRequest(const QStringList& paths)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << kOpenRequest << paths;
    return bytes;
}

QByteArray EncodeOpenReply(const OpenReply& reply)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << kOpenReply << reply.accepted << reply.listed;
    return bytes;
}

std::optional<QStringList> ReadOpenRequest(QDataStream& stream)
{
    QStringList paths;
    if (!ReadMessage(stream, kOpenRequest, [&] { stream >> paths; }))
        return std::nullopt;
    return paths;
}

std::optional<OpenReply> ReadOpenReply(QDataStream& stream)
{
    OpenReply reply;
    if (!ReadMessage(stream, kOpenReply, [&] { stream >> reply.accepted >> reply.listed; }))
        return std::nullopt;
    return reply;
}

} // namespace tessaline
