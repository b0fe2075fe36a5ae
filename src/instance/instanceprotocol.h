#pragma once

// C++
#include <optional>

// Qt
#include <QByteArray>
#include <QStringList>

class QDataStream;
class QIODevice;

namespace tessaline {

// What a later start and the running window say to each other on the socket: the start sends the
// paths to open, the window answers whether it took them and its list afterwards.

struct OpenReply
{
    bool accepted = false;
    QStringList listed;
};

// The most paths a message may carry, and the most bytes of UTF-16 they may take together: far
// more than any list a window shows, and a bound on what the reader holds for one message.
inline constexpr quint32 kMaxOpenPaths = 1 << 20;
inline constexpr qint64 kMaxOpenPathBytes = 64 << 20;
// The longest path a message may carry, in UTF-16 units: the system takes no longer one (PATH_MAX),
// and a window would otherwise lay out megabytes of one name in its box of missing files.
inline constexpr quint32 kMaxOpenPathLength = 4096;

// Reads a later start's request from a device as its bytes arrive: each byte is read once, however
// the message is cut, what is held grows with the bytes that arrived and not with what the message
// claims, and nothing after the message's end is taken.
class OpenRequestReader
{
public:
    enum class State {
        Reading, // a part is still to come
        Whole,   // paths() holds the request
        Garbled, // not a request of this program, or over the limits: its sender is best dropped
    };

    // Takes what the device has of the message so far.
    State readFrom(QIODevice& device);
    State state() const { return m_state; }
    const QStringList& paths() const { return m_paths; }

private:
    enum class Part { Kind, Count, Length, Text };

    void takePart(const QByteArray& part);
    void takeLength(quint32 length);
    void takePath(const QString& path);
    void expectPathOrEnd();
    void expect(Part part, qint64 bytes);

    State m_state = State::Reading;
    Part m_part = Part::Kind;
    qint64 m_wanted = sizeof(quint32);
    QByteArray m_held;
    quint32 m_count = 0;
    qint64 m_bytesLeft = kMaxOpenPathBytes;
    QStringList m_paths;
};

QByteArray EncodeOpenRequest(const QStringList& paths);
QByteArray EncodeOpenReply(const OpenReply& reply);
// The whole message once it has arrived (a request read as OpenRequestReader reads it). Nothing
// while a part is missing: the stream's status is
// then ReadPastEnd and nothing is taken from its device, so the read can be tried again when more
// has arrived. Nothing either for a message that is garbled, not UTF-16 or over the limits: the
// status is then ReadCorruptData, the sender is no copy of this program, and its connection is
// best dropped.
std::optional<QStringList> ReadOpenRequest(QDataStream& stream);
std::optional<OpenReply> ReadOpenReply(QDataStream& stream);

} // namespace tessaline
