#include "pendingoutput.h"

// C++
#include <cerrno>
#include <cstdio>
#include <utility>

// POSIX
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QFile>
#include <QFileInfo>

// Local
#include "common/paths.h"
#include "common/systemmessage.h"
#include "jobfolder.h"
#include "picturemeasure.h"

namespace tessaline {

namespace {
const char kWrittenName[] = "output.jpg";

Failure MoveFailure(const QString& path, int errorNumber)
{
    return {QStringLiteral("Cannot save the joined picture as ") + path + QStringLiteral(": ") + SystemMessage(errorNumber)};
}

// The errors of a file system that has no rename without replacing, or no links, or of a move
// between two file systems: copying still works there.
bool CopyingMayWork(int errorNumber)
{
    return errorNumber == EXDEV || errorNumber == EINVAL || errorNumber == ENOSYS || errorNumber == EPERM
        || errorNumber == EOPNOTSUPP;
}

int CopyAll(int source, int target)
{
    struct stat info {};
    if (::fstat(source, &info) != 0)
        return errno;
    for (off_t left = info.st_size; left > 0;) {
        const ssize_t sent = ::sendfile(target, source, nullptr, size_t(left));
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return sent < 0 ? errno : EIO;
        left -= sent;
    }
    return 0;
}
}

Expected<PendingOutput> PendingOutput::Open(const JobFolder& jobFolder, const QString& outputFolder)
{
    const auto failure = [&](int errorNumber) {
        return Failure{QStringLiteral("Cannot write in the folder ") + outputFolder + QStringLiteral(": ")
                       + SystemMessage(errorNumber)};
    };
    // The folder's path is followed once, here: the folder chosen may well be reached by a link.
    const int folder = ::open(QFile::encodeName(outputFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return failure(errno);
    // Told before the tool runs, not after: a read-only folder or file system, or /proc, where
    // root may write by the permissions but no file can be made.
    const bool writable = ::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0;
    if (!writable || IsOnPseudoFileSystem(folder)) {
        const int error = writable ? EACCES : errno;
        ::close(folder);
        return failure(error);
    }
    return PendingOutput(jobFolder, folder);
}

PendingOutput::PendingOutput(const JobFolder& jobFolder, int outputFolder)
    : m_jobFolder(jobFolder)
    , m_outputFolder(outputFolder)
{
}

PendingOutput::PendingOutput(PendingOutput&& other) noexcept
    : m_jobFolder(other.m_jobFolder)
    , m_outputFolder(std::exchange(other.m_outputFolder, -1))
{
}

PendingOutput::~PendingOutput()
{
    if (m_outputFolder >= 0)
        ::close(m_outputFolder);
}

QString PendingOutput::toolPath()
{
    return QLatin1String(kWrittenName);
}

bool PendingOutput::holdsPicture() const
{
    return pictureBytes() > 0;
}

qint64 PendingOutput::pictureBytes() const
{
    struct stat info {};
    if (::fstatat(m_jobFolder.descriptor(), kWrittenName, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return qint64(info.st_size);
}

Expected<QString> PendingOutput::moveToFreeName(const QString& firstCandidate)
{
    QString candidate = firstCandidate;
    for (int counter = 1;; ++counter) {
        const int error = moveTo(candidate);
        if (error == 0)
            return candidate;
        if (error != EEXIST)
            return MoveFailure(candidate, error);
        candidate = NextOutputCandidate(candidate, counter);
    }
}

Expected<QString> PendingOutput::moveToExactName(const QString& path)
{
    if (const int error = moveTo(path); error != 0)
        return MoveFailure(path, error);
    return path;
}

// renameat2 with RENAME_NOREPLACE where the file system has it, else a link; both fail with EEXIST
// on a taken name instead of replacing it.
int PendingOutput::moveTo(const QString& path) const
{
    const QByteArray name = QFile::encodeName(FileNameOf(path));
    const int job = m_jobFolder.descriptor();
    if (::renameat2(job, kWrittenName, m_outputFolder, name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        if (::linkat(job, kWrittenName, m_outputFolder, name.constData(), 0) == 0)
            return 0;
        error = errno;
    }
    return CopyingMayWork(error) ? copyTo(name) : error;
}

int PendingOutput::copyTo(const QByteArray& name) const
{
    const int source = ::openat(m_jobFolder.descriptor(), kWrittenName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0)
        return errno;
    // O_EXCL and O_NOFOLLOW: a name taken by now, also by a link, is left alone (EEXIST).
    const int target = ::openat(m_outputFolder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (target < 0) {
        const int error = errno;
        ::close(source);
        return error;
    }
    int error = CopyAll(source, target);
    struct stat written {};
    ::fstat(target, &written);
    // Some file systems report a full disk or a lost connection only when the file is closed.
    if (::close(target) != 0 && error == 0)
        error = errno;
    ::close(source);
    if (error != 0) {
        // Only the file made here: in a folder others write to, the name may be another's by now.
        struct stat named {};
        if (::fstatat(m_outputFolder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == written.st_dev && named.st_ino == written.st_ino)
            ::unlinkat(m_outputFolder, name.constData(), 0);
    }
    return error;
}

bool EntryExists(const QString& path)
{
    struct stat info {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString NextOutputCandidate(const QString& path, int counter)
{
    return StripExtension(path) + QString::number(counter) + QLatin1Char('.') + QFileInfo(path).suffix();
}

bool NameFitsFolder(const QString& path)
{
    const long limit = ::pathconf(QFile::encodeName(FolderOf(path)).constData(), _PC_NAME_MAX);
    // No answer: the limit of nearly every Linux file system.
    return QFile::encodeName(FileNameOf(path)).size() <= (limit > 0 ? limit : 255);
}

} // namespace tessaline
