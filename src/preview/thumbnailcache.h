#pragma once

// C++
#include <cstdint>

// Qt
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QStringList>

// Local
#include "join/picturedecode.h"
#include "join/picturemeasure.h"

namespace tessaline {

class StopToken;
struct MeasuredInput;

// The most memory one thumbnail's decode may take; a picture that needs more cannot be previewed.
inline constexpr qint64 kThumbnailDecodeBytes = 256LL << 20;
// The most bytes of pixels the cache keeps; the thumbnails used longest ago go first.
inline constexpr qint64 kThumbnailCacheBytes = 128LL << 20;

// A listed file's picture for the preview: decoded small, upright as viewers show it, in sRGB.
struct Thumbnail
{
    // Null unless decoded.
    QImage image;
    DecodedPicture::Status status = DecodedPicture::Status::Unreadable;
};

// Thumbnails of the listed files, each kept until its file changes, together no more than
// kThumbnailCacheBytes. Each file is opened again without blocking and read only when it is still
// a regular file of the measured size, through the descriptor that was checked: a name swapped for
// a named pipe since it was measured is never read. Safe to use from many threads.
class ThumbnailCache
{
public:
    // The file's thumbnail fitting bound: the one kept, or decoded now when the file changed since,
    // or none was kept at this bound. A stopped decode is not kept.
    Thumbnail thumbnail(const MeasuredInput& input, QSize bound, const StopToken& stop);
    // Forgets the files no longer listed.
    void keepOnly(const QStringList& paths);
    // How many decodes the cache has run: what a changed file costs.
    int decodes() const;
    // The bytes of pixels kept.
    qint64 bytes() const;

private:
    struct Entry
    {
        FileStamp stamp;
        QSize bound;
        Thumbnail thumbnail;
        std::uint64_t lastUse = 0;
    };

    void keep(const QString& path, Entry entry);

    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    qint64 m_bytes = 0;
    std::uint64_t m_uses = 0;
    int m_decodes = 0;
};

} // namespace tessaline
