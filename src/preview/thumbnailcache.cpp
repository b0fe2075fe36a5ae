#include "thumbnailcache.h"

// POSIX
#include <sys/stat.h>

// Qt
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QMutexLocker>
#include <QSet>

namespace tessaline {

FileStamp FileStamp::of(const QString& path)
{
    FileStamp stamp;
    stamp.path = path;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        stamp.bytes = info.st_size;
        stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    return stamp;
}

QImage DecodeThumbnail(const QString& path, QSize bound)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isValid() && !stored.isEmpty()) {
        // The scaled size applies to the stored picture, before it is turned upright.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize upright = turned ? stored.transposed() : stored;
        QSize target = upright.scaled(bound, Qt::KeepAspectRatio).boundedTo(upright).expandedTo(QSize(1, 1));
        reader.setScaledSize(turned ? target.transposed() : target);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (!stored.isValid())
        image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The join converts every picture to sRGB from the profile it carries.
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb)
        image.convertToColorSpace(QColorSpace::SRgb);
    return image;
}

QImage ThumbnailCache::thumbnail(const QString& path, QSize bound)
{
    const FileStamp stamp = FileStamp::of(path);
    {
        const QMutexLocker lock(&m_mutex);
        const auto kept = m_entries.constFind(path);
        if (kept != m_entries.cend() && kept->stamp == stamp && kept->bound == bound)
            return kept->image;
        ++m_decodes;
    }
    // Decoded unlocked, so other threads decode their files meanwhile.
    const QImage image = DecodeThumbnail(path, bound);
    const QMutexLocker lock(&m_mutex);
    m_entries.insert(path, Entry{stamp, bound, image});
    return image;
}

void ThumbnailCache::keepOnly(const QStringList& paths)
{
    const QSet<QString> listed(paths.cbegin(), paths.cend());
    const QMutexLocker lock(&m_mutex);
    m_entries.removeIf([&](const auto& entry) { return !listed.contains(entry.key()); });
}

int ThumbnailCache::decodes() const
{
    const QMutexLocker lock(&m_mutex);
    return m_decodes;
}

} // namespace tessaline
