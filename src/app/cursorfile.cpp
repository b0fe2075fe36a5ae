#include "cursorfile.h"

// Qt
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

namespace tessaline {

std::optional<QCursor> LoadCursorFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // Header: reserved 0, type 2 (cursor), image count; then the first directory entry, whose
    // planes and bit-count fields hold the hot spot in a cursor file.
    constexpr int kHeaderAndEntry = 6 + 16;
    if (bytes.size() < kHeaderAndEntry)
        return std::nullopt;
    const auto word = [&](int offset) { return quint16(quint8(bytes[offset]) | quint8(bytes[offset + 1]) << 8); };
    if (word(0) != 0 || word(2) != 2 || word(4) == 0)
        return std::nullopt;
    const int hotX = word(10);
    const int hotY = word(12);

    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "cur");
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

} // namespace tessaline
