/*
 * Reads one folder's entries with opendir and readdir, skipping "." and "..", and labels each with
 * the type readdir reports. The probe methods work through the open stream's descriptor with
 * fstatat, faccessat and openat, so names resolve inside that same folder. opendir and readdir
 * failures are kept as errno values. FolderIdentity pairs a device with an inode and can be
 * hashed.
 */
#include "directoryreader.h"

// C++
#include <cerrno>
#include <cstring>

// POSIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QFile>
#include <QHashFunctions>

namespace tessaline {

namespace {
DirectoryReader::Kind KindOf(unsigned char type)
{
    // Some file systems leave d_type as DT_UNKNOWN; those entries need a stat call before their
    // kind is known.
    switch (type) {
    case DT_REG:
        return DirectoryReader::Kind::File;
    case DT_DIR:
        return DirectoryReader::Kind::Folder;
    case DT_LNK:
        return DirectoryReader::Kind::Link;
    case DT_UNKNOWN:
        return DirectoryReader::Kind::Unknown;
    default:
        return DirectoryReader::Kind::Other;
    }
}

bool IsDotOrDotDot(const char* name)
{
    // Reads at most three bytes: "." and ".." match, while ".a" and "..a" do not.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// O_NONBLOCK keeps a FIFO without writer from blocking the open.
constexpr int kProbeFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
}

DirectoryReader::DirectoryReader(const QString& folder)
{
    // On failure the stream stays null, so next() returns nothing at once and the probes are not
    // meant to be called.
    m_stream = opendir(QFile::encodeName(folder).constData());
    if (!m_stream)
        m_error = errno;
}

DirectoryReader::~DirectoryReader()
{
    if (m_stream)
        closedir(m_stream);
}

std::optional<DirectoryReader::Entry> DirectoryReader::next()
{
    if (!m_stream)
        return std::nullopt;
    for (;;) {
        // readdir returns null both at the end and on error; only errno tells them apart, so it is
        // cleared first and a clean end leaves 0 in m_error.
        errno = 0;
        const dirent* entry = readdir(m_stream);
        if (!entry) {
            m_error = errno;
            return std::nullopt;
        }
        if (!IsDotOrDotDot(entry->d_name))
            return Entry{entry->d_name, KindOf(entry->d_type)};
    }
}

std::optional<DirectoryReader::FolderIdentity> DirectoryReader::identity() const
{
    struct stat status;
    if (!m_stream || fstat(dirfd(m_stream), &status) != 0)
        return std::nullopt;
    return FolderIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

bool DirectoryReader::isLink(const Entry& entry) const
{
    // A known type answers without a system call; only untyped entries are checked with fstatat,
    // which does not follow links.
    if (entry.kind != Kind::Unknown)
        return entry.kind == Kind::Link;
    struct stat status;
    return fstatat(dirfd(m_stream), entry.name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}

std::optional<DirectoryReader::FolderIdentity> DirectoryReader::folderIdentity(const Entry& entry) const
{
    // Files and Other entries cannot be folders. Links and untyped entries are followed (flag 0),
    // so a link to a folder yields its target's identity.
    if (entry.kind == Kind::File || entry.kind == Kind::Other)
        return std::nullopt;
    struct stat status;
    if (fstatat(dirfd(m_stream), entry.name, &status, 0) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FolderIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

bool DirectoryReader::opensAsFile(const Entry& entry) const
{
    // Folders and Other entries (devices, FIFOs, sockets) never count as readable files.
    if (entry.kind == Kind::Folder || entry.kind == Kind::Other)
        return false;
    // A plain file opens for reading exactly when its permissions let us read it; asking that
    // costs the kernel far less than opening and closing it, and a scan asks it for every file.
    if (entry.kind == Kind::File)
        return faccessat(dirfd(m_stream), entry.name, R_OK, AT_EACCESS) == 0;
    // Opened non-blocking, read-only, and without becoming the controlling terminal, so probing a
    // device or FIFO neither waits nor takes over the terminal.
    const int descriptor = openat(dirfd(m_stream), entry.name, kProbeFlags);
    if (descriptor < 0)
        return false;
    // A link or an untyped entry may still turn out to be a folder or a device.
    struct stat status;
    // Checked on the opened descriptor, so a link is judged by its target and the probe needs no
    // second lookup by name.
    const bool regular = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    close(descriptor);
    return regular;
}

// Uses stat, which follows links, so a path through a link gives the identity of the folder it
// points to.
std::optional<DirectoryReader::FolderIdentity> DirectoryReader::identityOf(const QString& folder)
{
    struct stat status;
    if (stat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return FolderIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

// Combines device and inode with the seed, so two folders hash the same only when both numbers
// match.
size_t qHash(const DirectoryReader::FolderIdentity& identity, size_t seed)
{
    return qHashMulti(seed, identity.device, identity.inode);
}

} // namespace tessaline
