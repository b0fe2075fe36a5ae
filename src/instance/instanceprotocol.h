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

// The most paths a message may carry, and the most bytes of UTF-16 they may take together: far
// more than any list a window shows, and a bound on what the reader holds for one message.
inline constexpr quint32 kMaxOpenPaths = 1 << 20;
inline constexpr qint64 kMaxOpenPathBytes = 64 << 20;

QByteArray EncodeOpenRequest(const QStringList& paths);
QByteArray EncodeOpenReply(const OpenReply& reply);
// The whole message once it has arrived. Nothing while a part is missing: the stream's status is
// then ReadPastEnd and nothing is taken from its device, so the read can be tried again when more
// has arrived. Nothing either for a message that is garbled, not UTF-16 or over the limits: the
// status is then ReadCorruptData, the sender is no copy of this program, and its connection is
// best dropped.
std::optional<QStringList> ReadOpenRequest(QDataStream& stream);
std::optional<OpenReply> ReadOpenReply(QDataStream& stream);

} // namespace tessaline
