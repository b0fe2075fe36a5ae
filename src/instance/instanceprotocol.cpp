#include "instanceprotocol.h"

// C++
#include <algorithm>
#include <utility>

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

// Whether a path's byte count can be UTF-16 of a path, within what the message may still hold.
bool PathLengthFits(quint32 length, qint64 bytesLeft)
{
    return length % 2 == 0 && length <= 2 * kMaxOpenPathLength && length <= bytesLeft;
}

// The path the UTF-16 bytes hold; nothing for bytes that are no UTF-16.
std::optional<QString> PathFromUtf16(const QByteArray& bytes)
{
    QString path(bytes.size() / 2, Qt::Uninitialized);
    qFromBigEndian<char16_t>(bytes.constData(), path.size(), path.data());
    if (!QStringView(path).isValidUtf16())
        return std::nullopt;
    return path;
}

quint32 BigEndianNumber(const QByteArray& bytes)
{
    return qFromBigEndian<quint32>(bytes.constData());
}

// A path's text, sent as QDataStream sends a QString: the byte count, then UTF-16. A null text
// reads as an empty one; one that is no UTF-16 is turned away.
QString ReadPath(QDataStream& stream, qint64& bytesLeft)
{
    quint32 length = 0;
    stream >> length;
    if (stream.status() != QDataStream::Ok || length == kNullTextLength)
        return {};
    if (!PathLengthFits(length, bytesLeft)) {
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
    const std::optional<QString> path = PathFromUtf16(bytes);
    if (!path)
        Reject(stream);
    return path.value_or(QString());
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

OpenRequestReader::State OpenRequestReader::readFrom(QIODevice& device)
{
    while (m_state == State::Reading) {
        const QByteArray piece = device.read(std::min<qint64>(kReadPiece, m_wanted - m_held.size()));
        if (piece.isEmpty())
            break;
        m_held += piece;
        if (m_held.size() == m_wanted)
            takePart(std::exchange(m_held, {}));
    }
    return m_state;
}

void OpenRequestReader::takePart(const QByteArray& part)
{
    switch (m_part) {
    case Part::Kind:
        if (BigEndianNumber(part) != kOpenRequest)
            m_state = State::Garbled;
        else
            expect(Part::Count, sizeof(quint32));
        return;
    case Part::Count:
        m_count = BigEndianNumber(part);
        if (m_count > kMaxOpenPaths)
            m_state = State::Garbled;
        else
            expectPathOrEnd();
        return;
    case Part::Length:
        takeLength(BigEndianNumber(part));
        return;
    case Part::Text:
        if (const std::optional<QString> path = PathFromUtf16(part))
            takePath(*path);
        else
            m_state = State::Garbled;
        return;
    }
}

void OpenRequestReader::takeLength(quint32 length)
{
    if (length == kNullTextLength || length == 0)
        return takePath(QString());
    if (!PathLengthFits(length, m_bytesLeft)) {
        m_state = State::Garbled;
        return;
    }
    m_bytesLeft -= length;
    expect(Part::Text, length);
}

void OpenRequestReader::takePath(const QString& path)
{
    m_paths << path;
    expectPathOrEnd();
}

void OpenRequestReader::expectPathOrEnd()
{
    if (quint32(m_paths.size()) == m_count)
        m_state = State::Whole;
    else
        expect(Part::Length, sizeof(quint32));
}

void OpenRequestReader::expect(Part part, qint64 bytes)
{
    m_part = part;
    m_wanted = bytes;
}

std::optional<QStringList> ReadOpenRequest(QDataStream& stream)
{
    stream.startTransaction();
    OpenRequestReader reader;
    switch (reader.readFrom(*stream.device())) {
    case OpenRequestReader::State::Reading:
        stream.setStatus(QDataStream::ReadPastEnd);
        break;
    case OpenRequestReader::State::Garbled:
        Reject(stream);
        break;
    case OpenRequestReader::State::Whole:
        break;
    }
    if (!stream.commitTransaction())
        return std::nullopt;
    return reader.paths();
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
