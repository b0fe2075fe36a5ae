// C++
#include <functional>

// Qt
#include <QBuffer>
#include <QDataStream>

// Local
#include "fuzzbytes.h"
#include "instance/instanceprotocol.h"

using namespace tessaline;

namespace {
// Reads the bytes as one message with read, which answers with the paths it took, if any.
// A message still waiting for its rest has taken nothing from the device, and what was taken
// whole is sent again the same way.
void CheckReader(const QByteArray& bytes, const std::function<std::optional<QStringList>(QDataStream&)>& read,
                 const std::function<QByteArray(const QStringList&)>& encode)
{
    QByteArray input = bytes;
    QBuffer device(&input);
    device.open(QIODevice::ReadOnly);
    QDataStream stream(&device);
    const std::optional<QStringList> paths = read(stream);
    if (stream.status() == QDataStream::ReadPastEnd)
        FuzzCheck(device.pos() == 0);
    FuzzCheck(paths.has_value() == (stream.status() == QDataStream::Ok));
    if (!paths)
        return;
    FuzzCheck(paths->size() <= qsizetype(kMaxOpenPaths));
    QByteArray again = encode(*paths);
    QBuffer sentAgain(&again);
    sentAgain.open(QIODevice::ReadOnly);
    QDataStream readAgain(&sentAgain);
    FuzzCheck(read(readAgain) == paths && sentAgain.atEnd());
}

// The window reads a request as its bytes arrive: cut in three, it comes to the same as read whole.
void CheckPieceByPiece(const QByteArray& bytes)
{
    QByteArray whole = bytes;
    QBuffer wholeDevice(&whole);
    wholeDevice.open(QIODevice::ReadOnly);
    OpenRequestReader wholeReader;
    wholeReader.readFrom(wholeDevice);

    QBuffer device;
    device.open(QIODevice::ReadWrite);
    OpenRequestReader reader;
    const qsizetype third = bytes.size() / 3;
    for (const QByteArray& piece : {bytes.left(third), bytes.mid(third, third), bytes.mid(2 * third)}) {
        const qint64 readTo = device.pos();
        device.seek(device.size());
        device.write(piece);
        device.seek(readTo);
        reader.readFrom(device);
    }
    FuzzCheck(reader.state() == wholeReader.state() && reader.paths() == wholeReader.paths());
    FuzzCheck(device.pos() == wholeDevice.pos());
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    CheckPieceByPiece(bytes);
    CheckReader(bytes, ReadOpenRequest, EncodeOpenRequest);
    CheckReader(
        bytes,
        [](QDataStream& stream) -> std::optional<QStringList> {
            const std::optional<OpenReply> reply = ReadOpenReply(stream);
            return reply ? std::optional(reply->listed) : std::nullopt;
        },
        [](const QStringList& paths) { return EncodeOpenReply({true, paths}); });
    return 0;
}
