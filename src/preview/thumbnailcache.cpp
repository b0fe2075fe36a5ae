/*
 * Decodes small, upright, sRGB previews and keeps them by path, with the file stamp and bound they
 * were made for. A request reopens the file and returns the kept entry when both stamp and bound
 * match. Otherwise it decodes outside the lock and hands the result to keep, which trims the least
 * recently used entries once the pixel bytes pass the limit. One mutex guards the entries, the
 * byte total, the use counter and the decode count.
 */
#include "thumbnailcache.h"

// C++
#include <algorithm>
#include <vector>

// Qt
#include <QColorSpace>
#include <QMutexLocker>
#include <QSet>

// Local
#include "join/joinplan.h"

namespace tessaline {

namespace {
// The picture decoded to fit bound, read through the open descriptor.
Thumbnail DecodeThumbnail(int descriptor, const MeasuredInput& input, QSize bound, const StopToken& stop)
{
    if (!input.storedSize.isValid() || input.storedSize.isEmpty())
        return {};
    const QSize upright = input.uprightSize();
    // Fits the upright size into bound without enlarging it, and makes it at least 1x1: upright
    // 4000x3000 in a 200x200 bound gives 200x150, while 100x80 stays 100x80.
    const QSize target = upright.scaled(bound, Qt::KeepAspectRatio).boundedTo(upright).expandedTo(QSize(1, 1));
    // The decoder works in the stored orientation, so a turned picture asks for the transposed
    // target: 150x200 for the example above.
    DecodedPicture decoded = DecodePicture(descriptor, input.storedSize, input.turned ? target.transposed() : target,
                                           {kThumbnailDecodeBytes, &stop});
    // The join converts every picture to sRGB from the profile it carries.
    QImage& image = decoded.image;
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb)
        image.convertToColorSpace(QColorSpace::SRgb);
    return {image, decoded.status};
}

qint64 BytesOf(const Thumbnail& thumbnail)
{
    return thumbnail.image.sizeInBytes();
}
}

Thumbnail ThumbnailCache::thumbnail(const MeasuredInput& input, QSize bound, const StopToken& stop)
{
    const InputFile file(input.path);
    if (file.access() != InputAccess::Opened)
        return {};
    const FileStamp stamp = FileStamp::of(file.descriptor());
    {
        const QMutexLocker lock(&m_mutex);
        const auto kept = m_entries.find(input.path);
        if (kept != m_entries.end() && kept->stamp == stamp && kept->bound == bound) {
            kept->lastUse = ++m_uses;
            return kept->thumbnail;
        }
        // Counted before decoding, so a decode that is later stopped still counts.
        ++m_decodes;
    }
    // Decoded unlocked, so other threads decode their files meanwhile.
    const Thumbnail thumbnail = DecodeThumbnail(file.descriptor(), input, bound, stop);
    if (thumbnail.status != DecodedPicture::Status::Stopped)
        keep(input.path, Entry{stamp, bound, thumbnail});
    return thumbnail;
}

void ThumbnailCache::keep(const QString& path, Entry entry)
{
    const QMutexLocker lock(&m_mutex);
    // Two threads may decode the same path at once; the later keep replaces the earlier entry, and
    // taking off the old bytes first keeps the total equal to what is held.
    if (const auto old = m_entries.constFind(path); old != m_entries.cend())
        m_bytes -= BytesOf(old->thumbnail);
    entry.lastUse = ++m_uses;
    m_bytes += BytesOf(entry.thumbnail);
    m_entries.insert(path, std::move(entry));
    if (m_bytes <= kThumbnailCacheBytes)
        return;
    // Down to three quarters at once, so that a full cache does not sort its entries at every decode.
    std::vector<std::pair<std::uint64_t, QString>> byUse;
    byUse.reserve(size_t(m_entries.size()));
    for (auto kept = m_entries.cbegin(); kept != m_entries.cend(); ++kept)
        byUse.emplace_back(kept->lastUse, kept.key());
    // Ascending lastUse puts the oldest first. The entry just kept has the highest use, so it goes
    // only if removing all older ones is not enough.
    std::sort(byUse.begin(), byUse.end());
    for (const auto& [lastUse, name] : byUse) {
        // With the 128 MiB limit, trimming stops at 96 MiB.
        if (m_bytes <= kThumbnailCacheBytes / 4 * 3)
            break;
        m_bytes -= BytesOf(m_entries.value(name).thumbnail);
        m_entries.remove(name);
    }
}

void ThumbnailCache::keepOnly(const QStringList& paths)
{
    const QSet<QString> listed(paths.cbegin(), paths.cend());
    const QMutexLocker lock(&m_mutex);
    // Paths must match exactly; each removed entry's bytes come off the total.
    m_entries.removeIf([&](const auto& entry) {
        if (listed.contains(entry.key()))
            return false;
        m_bytes -= BytesOf(entry.value().thumbnail);
        return true;
    });
}

int ThumbnailCache::decodes() const
{
    const QMutexLocker lock(&m_mutex);
    return m_decodes;
}

qint64 ThumbnailCache::bytes() const
{
    const QMutexLocker lock(&m_mutex);
    return m_bytes;
}

} // namespace tessaline
