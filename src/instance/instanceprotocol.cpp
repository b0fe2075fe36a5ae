#include "instanceprotocol.h"

// C++
#include <algorithm>

// Qt
#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace tessaline {

namespace {
// Tells a message of this program, in this form, from anything else that writes to the socket.
constexpr quint32 kOpenRequest = 0x54534c31;
constexpr quint32 kOpenReply = 0x54534c32;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
// How QDataStream writes the length of a null text.
constexpr quint32 kNullTextLength = 0xffffffff;
// A text is read in pieces of this many bytes, so what is held grows with the bytes that arrived
// and not with the length a message claims.
constexpr qsizetype kReadPiece = 64 * 1024;

void Reject(QDataStream& stream)
{
    stream.setStatus(QDataStream::ReadCorruptData);
}

// A path's text, sent as QDataStream sends a QString: the byte count, then UTF-16. A null text
// reads as an empty one; one that is no UTF-16 is turned away.
QString ReadPath(QDataStream& stream, qint64& bytesLeft)
{
    quint32 length = 0;
    stream >> length;
    if (stream.status() != QDataStream::Ok || length == kNullTextLength)
        return {};
    if (length % 2 != 0 || length > bytesLeft) {
        Reject(stream);
        return {};
    }
    bytesLeft -= length;
    QByteArray bytes;
    while (bytes.size() < qsizetype(length) && stream.status() == QDataStream::Ok) {
        const qsizetype had = bytes.size();
        const qsizetype piece = std::min(kReadPiece, qsizetype(length) - had);
        bytes.resize(had + piece);
        stream.readRawData(bytes.data() + had, int(piece));
    }
    if (stream.status() != QDataStream::Ok)
        return {};
    QString path(bytes.size() / 2, Qt::Uninitialized);
    qFromBigEndian<char16_t>(bytes.constData(), path.size(), path.data());
    if (!QStringView(path).isValidUtf16())
        Reject(stream);
    return path;
}

// The list as QDataStream sends a QStringList, read without trusting its count: nothing is set
// aside for paths that have not arrived.
QStringList ReadPaths(QDataStream& stream)
{
    quint32 count = 0;
    stream >> count;
    if (stream.status() == QDataStream::Ok && count > kMaxOpenPaths)
        Reject(stream);
    qint64 bytesLeft = kMaxOpenPathBytes;
    QStringList paths;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i)
        paths << ReadPath(stream, bytesLeft);
    return paths;
}

// The flag QDataStream sends for a bool, which it writes as 0 or 1 only.
bool ReadFlag(QDataStream& stream)
{
    quint8 flag = 0;
    stream >> flag;
    if (flag > 1)
        Reject(stream);
    return flag == 1;
}

// Reads one message whose body read takes from the stream. While the message is incomplete the
// stream is left as it was; a message of another kind is turned away before its body is read.
template <typename Read>
auto ReadMessage(QDataStream& stream, quint32 expectedKind, Read read) -> std::optional<decltype(read())>
{
    stream.setVersion(kStreamVersion);
    stream.startTransaction();
    quint32 kind = 0;
    stream >> kind;
    if (stream.status() == QDataStream::Ok && kind != expectedKind)
        Reject(stream);
    auto body = stream.status() == QDataStream::Ok ? read() : decltype(read()){};
    if (!stream.commitTransaction())
        return std::nullopt;
    return body;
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
    return ReadMessage(stream, kOpenRequest, [&] { return ReadPaths(stream); });
}

std::optional<OpenReply> ReadOpenReply(QDataStream& stream)
{
    return ReadMessage(stream, kOpenReply, [&] {
        OpenReply reply;
        reply.accepted = ReadFlag(stream);
        reply.listed = ReadPaths(stream);
        return reply;
    });
}

} // namespace tessaline
