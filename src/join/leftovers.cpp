#include "leftovers.h"

// C++
#include <cerrno>
#include <utility>

// POSIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QFile>
#include <QList>
#include <QRegularExpression>

namespace tessaline {

namespace {
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool SameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens and locks the entry when nobody holds it; -1 otherwise. O_NONBLOCK: the entry is a
// file or a folder of ours when it is locked, but a named pipe put in its place must not hang us.
int LockedDescriptor(int folder, const QByteArray& name, bool wait)
{
    const int descriptor = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    struct stat opened {};
    struct stat named {};
    if (::flock(descriptor, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0 || ::fstat(descriptor, &opened) != 0
        || ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameEntry(opened, named)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// The names in the open folder but "." and "..", read whole before anyone removes from it.
// fdopendir takes its descriptor over, so it gets a copy.
QList<QByteArray> EntryNames(int folder)
{
    QList<QByteArray> names;
    DIR* entries = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!entries)
        return names;
    while (const dirent* entry = ::readdir(entries)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    ::closedir(entries);
    return names;
}
}

void RemoveTreeAt(int folder, const QByteArray& name)
{
    if (::unlinkat(folder, name.constData(), 0) == 0 || (errno != EISDIR && errno != EPERM))
        return;
    const int inner = ::openat(folder, name.constData(), kFolderFlags);
    if (inner < 0)
        return;
    for (const QByteArray& entryName : EntryNames(inner))
        RemoveTreeAt(inner, entryName);
    ::close(inner);
    ::unlinkat(folder, name.constData(), AT_REMOVEDIR);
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
    m_descriptor = LockedDescriptor(AT_FDCWD, QFile::encodeName(path), true);
    return m_descriptor >= 0;
}

void WriterLock::release()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

void RemoveLeftovers(int folder, const QRegularExpression& name)
{
    for (const QByteArray& entry : EntryNames(folder)) {
        if (!name.match(QFile::decodeName(entry)).hasMatch())
            continue;
        struct stat info {};
        if (::fstatat(folder, entry.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid != ::getuid()
            || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
            continue;
        const int descriptor = LockedDescriptor(folder, entry, false);
        if (descriptor < 0)
            continue;
        RemoveTreeAt(folder, entry);
        ::close(descriptor);
    }
}

} // namespace tessaline
