#include "jobfolder.h"

// C++
#include <cerrno>

// POSIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

// Local
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "common/systemmessage.h"
#include "leftovers.h"

namespace tessaline {

namespace {
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

StepFailure CannotUse(const QString& folder, int errorNumber)
{
    return StepFailure(QStringLiteral("Cannot use the temporary folder ") + folder + QStringLiteral(": ")
                       + SystemMessage(errorNumber));
}

// The per-user default, made when missing; -1 when it is not ours alone (another user made it
// first, or it is a link or open to others), and the job passes it by.
int OpenPrivateFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw StepFailure(QStringLiteral("Cannot create the folder ") + folder + QStringLiteral(": ") + SystemMessage(errno));
    const int descriptor = ::open(native.constData(), kFolderFlags);
    if (descriptor < 0)
        return -1;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// A folder that others may write to must be sticky, or they could rename the job's folder away and
// put one of their own in its place; its owner can do that in any case, so it must be us or root.
// Its path is followed here, once: TEMP may well be a link.
int OpenSharedFolder(const QString& folder)
{
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        throw CannotUse(folder, errno);
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        const int error = errno;
        ::close(descriptor);
        throw CannotUse(folder, error);
    }
    const bool ownerTrusted = info.st_uid == ::getuid() || info.st_uid == 0;
    const bool othersMayRename = (info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0;
    if (!ownerTrusted || othersMayRename) {
        ::close(descriptor);
        throw StepFailure(QStringLiteral("The temporary folder ") + folder
                          + QStringLiteral(" can be changed by other users; choose another one."));
    }
    return descriptor;
}

QByteArray RandomFolderName()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name("tessaline-");
    for (int i = 0; i < 6; ++i)
        name += letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)];
    return name;
}

bool SameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
}

JobFolder::~JobFolder()
{
    remove();
}

void JobFolder::make(const QString& temporaryFolder, bool perUserDefault)
{
    QString parentPath = temporaryFolder;
    m_parent = perUserDefault ? OpenPrivateFolder(temporaryFolder) : -1;
    if (m_parent < 0) {
        if (perUserDefault)
            parentPath = QFileInfo(temporaryFolder).absolutePath();
        m_parent = OpenSharedFolder(parentPath);
    }
    // Six letters as mkdtemp makes them; a name of digits alone is another user's private folder
    // (tessaline-<uid>).
    RemoveLeftovers(m_parent, QRegularExpression(QStringLiteral("^tessaline-(?![0-9]{6}$)[A-Za-z0-9]{6}$")));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = RandomFolderName();
        if (::mkdirat(m_parent, name.constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            throw StepFailure(QStringLiteral("Cannot create a folder in ") + parentPath + QStringLiteral(": ")
                              + SystemMessage(errno));
        }
        const int folder = ::openat(m_parent, name.constData(), kFolderFlags);
        struct stat opened {};
        struct stat named {};
        // Another window's sweep may have taken the new folder before the lock: make another one.
        if (folder >= 0 && ::flock(folder, LOCK_EX) == 0 && ::fstat(folder, &opened) == 0
            && ::fstatat(m_parent, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameEntry(opened, named)) {
            m_folder = folder;
            m_name = name;
            m_path = parentPath + NativeSeparator() + QString::fromLatin1(name);
            return;
        }
        if (folder >= 0)
            ::close(folder);
    }
    throw StepFailure(QStringLiteral("Cannot keep a folder in ") + parentPath);
}

void JobFolder::writeFile(const QString& name, const QByteArray& bytes, FileMode mode) const
{
    const QString path = m_path + NativeSeparator() + name;
    const auto failure = [&](int errorNumber) {
        return StepFailure(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + SystemMessage(errorNumber));
    };
    // O_EXCL and O_NOFOLLOW refuse a file or link that is already there.
    const int file = ::openat(m_folder, QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (file < 0)
        throw failure(errno);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int error = count < 0 ? errno : ENOSPC;
            ::close(file);
            throw failure(error);
        }
        written += count;
    }
    // Some file systems report a full disk only when the file is closed.
    if (::close(file) != 0)
        throw failure(errno);
}

void JobFolder::remove()
{
    if (m_folder >= 0) {
        RemoveTreeAt(m_parent, m_name);
        ::close(m_folder);
    }
    if (m_parent >= 0)
        ::close(m_parent);
    m_folder = -1;
    m_parent = -1;
    m_name.clear();
    m_path.clear();
}

} // namespace tessaline
