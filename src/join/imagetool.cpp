#include "imagetool.h"

// C++
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// POSIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QDir>
#include <QFile>
#include <QRegularExpression>

// Local
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "common/systemmessage.h"
#include "toolcommand.h"
#include "toolrunner.h"

namespace tessaline {

namespace {
const QString kToolName = QStringLiteral("convert");
// The tool's configuration, and the profile its command converts every picture to.
const QStringList kConfigNames = {QStringLiteral("delegates.xml"), QStringLiteral("policy.xml"),
                                  QLatin1String(kSrgbProfileName)};
const QString kPolicyName = QStringLiteral("policy.xml");

QString ConfigResource(const QString& name)
{
    return QStringLiteral(":/imagemagick/") + name;
}

QByteArray ReadWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StepFailure(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString());
    return file.readAll();
}

// The per-user default must be ours alone, or another user could swap the job's folder.
void EnsurePrivateFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw StepFailure(QStringLiteral("Cannot create the folder ") + folder + QStringLiteral(": ") + SystemMessage(errno));
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 077) != 0)
        throw StepFailure(QStringLiteral("The temporary folder ") + folder
                          + QStringLiteral(" is not private to you; remove it and try again."));
}

// A folder that others may write to must be sticky, or they could rename the job's folder away and
// put one of their own in its place; its owner can do that in any case, so it must be us or root.
void EnsureSafeSharedFolder(const QString& folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        throw StepFailure(QStringLiteral("Cannot use the temporary folder ") + folder + QStringLiteral(": ")
                          + SystemMessage(errno));
    const bool ownerTrusted = info.st_uid == ::getuid() || info.st_uid == 0;
    const bool othersMayRename = (info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0;
    if (!S_ISDIR(info.st_mode) || !ownerTrusted || othersMayRename)
        throw StepFailure(QStringLiteral("The temporary folder ") + folder
                          + QStringLiteral(" can be changed by other users; choose another one."));
}
}

ImageToolFiles::ImageToolFiles(JoinEnvironment environment)
    : m_environment(std::move(environment))
{
}

// A path made from an empty folder would name a file in the root folder.
QString ImageToolFiles::toolPath() const
{
    return m_folder.isEmpty() ? QString() : m_folder + NativeSeparator() + kToolName;
}

QStringList ImageToolFiles::configPaths() const
{
    QStringList paths;
    for (const QString& name : kConfigNames)
        paths << (m_folder.isEmpty() ? QString() : m_folder + NativeSeparator() + name);
    return paths;
}

QProcessEnvironment ImageToolFiles::toolEnvironment() const
{
    return ToolEnvironment(m_environment.toolVariables, m_folder);
}

bool ImageToolFiles::provision(GuardedSteps& steps)
{
    guarded(steps, 128, [&] { makeJobFolder(); });
    // One build of the tool serves every word size here.
    QByteArray tool;
    guarded(steps, 132, [&] { tool = ImageToolPayload(m_environment.toolSource); });
    guarded(steps, 134, [&] { WriteBytesToFile(tool, toolPath(), true); });
    QList<QByteArray> configs;
    guarded(steps, 136, [&] {
        for (const QString& name : kConfigNames)
            configs << ReadWhole(ConfigResource(name));
    });
    guarded(steps, 138, [&] {
        m_capacity = m_environment.machineCapacity(m_folder);
        for (qsizetype i = 0; i < configs.size(); ++i) {
            const bool policy = kConfigNames.at(i) == kPolicyName;
            WriteBytesToFile(policy ? PolicyWithLimits(configs.at(i), m_capacity) : configs.at(i), configPaths().at(i), false);
        }
    });
    return m_failure.isEmpty();
}

// After the first failure the later steps are not tried: each needs what the failed one made.
void ImageToolFiles::guarded(GuardedSteps& steps, int line, const std::function<void()>& action)
{
    if (!m_failure.isEmpty())
        return;
    steps.run(line, [&] {
        try {
            action();
        } catch (const StepFailure& failure) {
            m_failure = failure.description();
            throw;
        }
    });
}

// mkdtemp makes a folder of a new name, mode 0700, or fails: nothing can be waiting in it.
void ImageToolFiles::makeJobFolder()
{
    const QString& temporary = m_environment.temporaryFolder;
    if (m_environment.temporaryFolderIsPrivate)
        EnsurePrivateFolder(temporary);
    else
        EnsureSafeSharedFolder(temporary);
    // mkdtemp's six letters; a name of digits alone is another user's private folder (tessaline-<uid>).
    RemoveLeftovers(temporary, QRegularExpression(QStringLiteral("^tessaline-(?![0-9]{6}$)[A-Za-z0-9]{6}$")));
    for (int attempt = 0; attempt < 10; ++attempt) {
        QByteArray name = QFile::encodeName(temporary + QStringLiteral("/tessaline-XXXXXX"));
        if (::mkdtemp(name.data()) == nullptr)
            throw StepFailure(QStringLiteral("Cannot create a folder in ") + temporary + QStringLiteral(": ")
                              + SystemMessage(errno));
        // Another window's sweep may have taken the new folder before the lock: make another one.
        if (m_folderLock.take(QFile::decodeName(name))) {
            m_folder = QFile::decodeName(name);
            return;
        }
    }
    throw StepFailure(QStringLiteral("Cannot keep a folder in ") + temporary);
}

void ImageToolFiles::remove()
{
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
    m_folder.clear();
    m_folderLock.release();
}

QByteArray PolicyWithLimits(QByteArray policy, const MachineCapacity& capacity)
{
    // Whole MiB keep the file readable; a machine with less than that to give still gets 1 MiB.
    const auto mib = [](qint64 bytes) { return QByteArray::number(std::max<qint64>(1, bytes / (1024 * 1024))) + "MiB"; };
    const auto setLimit = [&](const char* name, const QByteArray& value) {
        const QRegularExpression limit(QStringLiteral("(name=\"%1\" value=\")[^\"]*\"").arg(QLatin1String(name)));
        policy = QString::fromUtf8(policy).replace(limit, QStringLiteral("\\1") + QString::fromLatin1(value) + QLatin1Char('"')).toUtf8();
    };
    setLimit("memory", mib(capacity.memoryBytes));
    setLimit("map", mib(capacity.memoryBytes));
    setLimit("disk", mib(capacity.diskBytes));
    return policy;
}

QByteArray ImageToolPayload(const QString& toolSource)
{
    return ReadWhole(toolSource);
}

void WriteBytesToFile(const QByteArray& bytes, const QString& path, bool executable)
{
    const auto failure = [&](int errorNumber) {
        return StepFailure(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + SystemMessage(errorNumber));
    };
    // O_EXCL and O_NOFOLLOW refuse a file or link that is already there.
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            executable ? 0700 : 0600);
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

bool IsTrustedToolFile(const QString& path, QString* reason)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        *reason = SystemMessage(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode))
        *reason = QStringLiteral("it is not a regular file.");
    else if (info.st_uid != ::getuid())
        *reason = QStringLiteral("it belongs to another user.");
    else if ((info.st_mode & 022) != 0)
        *reason = QStringLiteral("other users can change it.");
    else
        return true;
    return false;
}

} // namespace tessaline
