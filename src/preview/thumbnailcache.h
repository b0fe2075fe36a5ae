#pragma once

// Qt
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QStringList>

namespace tessaline {

// A file as it is on disk now: a thumbnail made of it stays good while all three stay the same.
struct FileStamp
{
    QString path;
    qint64 bytes = -1;
    qint64 modifiedNs = 0;

    static FileStamp of(const QString& path);
    bool operator==(const FileStamp&) const = default;
};

// The picture of the file decoded small, upright as viewers show it, in sRGB, fitting bound; the
// JPEG decoder delivers it at its smallest scale (1/2, 1/4, 1/8) that still holds that size. Null
// for a file that cannot be read as a picture.
QImage DecodeThumbnail(const QString& path, QSize bound);

// Thumbnails of the listed files, each kept until its file changes. Safe to use from many threads.
class ThumbnailCache
{
public:
    // The file's thumbnail fitting bound: the one kept, or decoded now when the file changed since,
    // or none was kept at this bound.
    QImage thumbnail(const QString& path, QSize bound);
    // Forgets the files no longer listed.
    void keepOnly(const QStringList& paths);
    // How many decodes the cache has run: what a changed file costs.
    int decodes() const;

private:
    struct Entry
    {
        FileStamp stamp;
        QSize bound;
        QImage image;
    };

    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
    int m_decodes = 0;
};

} // namespace tessaline
