#include "leftovers.h"

// POSIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace tessaline {

namespace {
bool SameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens and locks the entry when nobody holds it; -1 otherwise. O_NONBLOCK: the entry is a
// file or a folder of ours when it is locked, but a named pipe put in its place must not hang us.
int LockedDescriptor(const QByteArray& path, bool wait)
{
    const int descriptor = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    struct stat opened {};
    struct stat named {};
    if (::flock(descriptor, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0 || ::fstat(descriptor, &opened) != 0
        || ::lstat(path.constData(), &named) != 0 || !SameEntry(opened, named)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

void RemoveEntry(const QString& path, const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(QFile::encodeName(path).constData());
}
}

WriterLock::~WriterLock()
{
    release();
}

WriterLock::WriterLock(WriterLock&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

WriterLock& WriterLock::operator=(WriterLock&& other) noexcept
{
    if (this != &other) {
        release();
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

bool WriterLock::take(const QString& path)
{
    release();
    // A sweep holds a lock only for as long as it looks: waiting for it is short.
    m_descriptor = LockedDescriptor(QFile::encodeName(path), true);
    return m_descriptor >= 0;
}

void WriterLock::release()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

void RemoveLeftovers(const QString& folder, const QRegularExpression& name)
{
    const QDir directory(folder);
    const QStringList names = directory.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : names) {
        if (!name.match(entry).hasMatch())
            continue;
        const QString path = directory.filePath(entry);
        const QByteArray native = QFile::encodeName(path);
        struct stat info {};
        if (::lstat(native.constData(), &info) != 0 || info.st_uid != ::getuid()
            || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
            continue;
        const int descriptor = LockedDescriptor(native, false);
        if (descriptor < 0)
            continue;
        RemoveEntry(path, info);
        ::close(descriptor);
    }
}

} // namespace tessaline
