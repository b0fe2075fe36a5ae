#include "pendingoutput.h"

// C++
#include <algorithm>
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
#include "pagesplit.h"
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

Expected<PendingOutput> PendingOutput::Open(const JobFolder& jobFolder, const QString& outputFolder, qsizetype pageCount)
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
    return PendingOutput(jobFolder, folder, toolPaths(pageCount));
}

PendingOutput::PendingOutput(const JobFolder& jobFolder, int outputFolder, QStringList writtenNames)
    : m_jobFolder(jobFolder)
    , m_outputFolder(outputFolder)
    , m_writtenNames(std::move(writtenNames))
{
}

PendingOutput::PendingOutput(PendingOutput&& other) noexcept
    : m_jobFolder(other.m_jobFolder)
    , m_outputFolder(std::exchange(other.m_outputFolder, -1))
    , m_writtenNames(std::move(other.m_writtenNames))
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

QStringList PendingOutput::toolPaths(qsizetype pageCount)
{
    if (pageCount <= 0)
        return {toolPath()};
    QStringList paths;
    for (qsizetype page = 1; page <= pageCount; ++page)
        paths << PagePath(toolPath(), int(page));
    return paths;
}

bool PendingOutput::holdsPicture() const
{
    return pictureBytes() > 0;
}

qint64 PendingOutput::pictureBytes() const
{
    qint64 largest = 0;
    for (const QString& written : m_writtenNames) {
        struct stat info {};
        if (::fstatat(m_jobFolder.descriptor(), QFile::encodeName(written).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode) || info.st_size == 0)
            return 0;
        largest = std::max(largest, qint64(info.st_size));
    }
    return largest;
}

QStringList PendingOutput::namesUnder(const QString& basePath) const
{
    if (m_writtenNames.size() == 1)
        return {basePath};
    QStringList names;
    for (qsizetype page = 1; page <= m_writtenNames.size(); ++page)
        names << PagePath(basePath, int(page));
    return names;
}

Expected<QStringList> PendingOutput::moveToFreeName(const QString& firstCandidate)
{
    QString candidate = firstCandidate;
    for (int counter = 1;; ++counter) {
        const QStringList names = namesUnder(candidate);
        const int error = moveAll(names);
        if (error == 0)
            return names;
        if (error != EEXIST)
            return MoveFailure(candidate, error);
        candidate = NextOutputCandidate(candidate, counter);
    }
}

Expected<QStringList> PendingOutput::moveToExactName(const QString& path)
{
    const QStringList names = namesUnder(path);
    if (const int error = moveAll(names); error != 0)
        return MoveFailure(path, error);
    return names;
}

int PendingOutput::moveAll(const QStringList& paths) const
{
    // Each name as it was given, so that only the files put there here are taken back.
    QList<std::pair<QByteArray, struct stat>> moved;
    for (qsizetype page = 0; page < paths.size(); ++page) {
        const QByteArray name = QFile::encodeName(FileNameOf(paths.at(page)));
        const int error = moveTo(QFile::encodeName(m_writtenNames.at(page)), paths.at(page));
        struct stat given {};
        if (error == 0 && ::fstatat(m_outputFolder, name.constData(), &given, AT_SYMLINK_NOFOLLOW) == 0) {
            moved.append({name, given});
            continue;
        }
        if (error == 0)
            continue;
        for (qsizetype back = 0; back < moved.size(); ++back)
            takeBack(moved.at(back).first, moved.at(back).second, QFile::encodeName(m_writtenNames.at(back)));
        return error;
    }
    return 0;
}

// A renamed page goes back into the job's folder, for the next names to be tried; a linked or
// copied one is still there, and its name goes.
void PendingOutput::takeBack(const QByteArray& name, const struct stat& given, const QByteArray& written) const
{
    struct stat now {};
    if (::fstatat(m_outputFolder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != given.st_dev
        || now.st_ino != given.st_ino)
        return;
    if (::renameat2(m_outputFolder, name.constData(), m_jobFolder.descriptor(), written.constData(), RENAME_NOREPLACE) != 0)
        ::unlinkat(m_outputFolder, name.constData(), 0);
}

// renameat2 with RENAME_NOREPLACE where the file system has it, else a link; both fail with EEXIST
// on a taken name instead of replacing it.
int PendingOutput::moveTo(const QByteArray& written, const QString& path) const
{
    const QByteArray name = QFile::encodeName(FileNameOf(path));
    const int job = m_jobFolder.descriptor();
    if (::renameat2(job, written.constData(), m_outputFolder, name.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        if (::linkat(job, written.constData(), m_outputFolder, name.constData(), 0) == 0)
            return 0;
        error = errno;
    }
    return CopyingMayWork(error) ? copyTo(written, name) : error;
}

int PendingOutput::copyTo(const QByteArray& written, const QByteArray& name) const
{
    const int source = ::openat(m_jobFolder.descriptor(), written.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
    struct stat copied {};
    ::fstat(target, &copied);
    // Some file systems report a full disk or a lost connection only when the file is closed.
    if (::close(target) != 0 && error == 0)
        error = errno;
    ::close(source);
    if (error != 0) {
        // Only the file made here: in a folder others write to, the name may be another's by now.
        struct stat named {};
        if (::fstatat(m_outputFolder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == copied.st_dev && named.st_ino == copied.st_ino)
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
