#include "imagetool.h"

// C++
#include <cerrno>
#include <cstring>

// POSIX
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QDir>
#include <QFile>
#include <QSysInfo>

// Local
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "joinenvironment.h"

namespace {
const QString kToolName = QStringLiteral("convert");
const QStringList kConfigNames = {QStringLiteral("delegates.xml"), QStringLiteral("policy.xml")};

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

// The folder must be ours alone, or another user could swap the tool between writing and running it.
void EnsurePrivateFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw StepFailure(QStringLiteral("Cannot create the folder ") + folder + QStringLiteral(": ")
                          + QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 077) != 0)
        throw StepFailure(QStringLiteral("The temporary folder ") + folder
                          + QStringLiteral(" is not private to you; remove it and try again."));
}
}

ImageToolFiles::ImageToolFiles(const JoinEnvironment& environment)
    : m_folder(environment.temporaryFolder)
    , m_toolSource(environment.toolSource)
    , m_folderIsPrivate(environment.temporaryFolderIsPrivate)
{
}

QString ImageToolFiles::toolPath() const
{
    return m_folder + NativeSeparator() + kToolName;
}

QStringList ImageToolFiles::configPaths() const
{
    QStringList paths;
    for (const QString& name : kConfigNames)
        paths << m_folder + NativeSeparator() + name;
    return paths;
}

QStringList ImageToolFiles::allPaths() const
{
    return QStringList{toolPath()} + configPaths();
}

void ImageToolFiles::provision(GuardedSteps& steps) const
{
    QString width;
    steps.run(128, [&] {
        if (m_folderIsPrivate)
            EnsurePrivateFolder(m_folder);
        width = GetAddressWidth();
    });
    // Both word sizes run the same build here; the numbering still tells them apart.
    const int first = steps.test(130, [&] { return width == QLatin1String("64"); }) ? 132 : 140;
    // Without the tool's bytes no tool file is written, so the run fails to start instead of
    // running an empty file.
    QByteArray tool;
    bool toolRead = false;
    steps.run(first, [&] {
        tool = ImageToolPayload(m_toolSource);
        toolRead = true;
    });
    steps.run(first + 2, [&] {
        if (toolRead)
            provideFile(toolPath(), tool, true);
    });
    QList<QByteArray> configs;
    steps.run(first + 4, [&] {
        for (const QString& name : kConfigNames)
            configs << ReadWhole(ConfigResource(name));
    });
    steps.run(first + 6, [&] {
        for (qsizetype i = 0; i < configs.size(); ++i)
            provideFile(configPaths().at(i), configs.at(i), false);
    });
}

void ImageToolFiles::provideFile(const QString& path, const QByteArray& bytes, bool executable) const
{
    if (!FileExists(path)) {
        WriteBytesToFile(bytes, path, executable);
        return;
    }
    QString reason;
    if (!IsTrustedToolFile(path, &reason))
        throw StepFailure(QStringLiteral("The image tool file ") + path + QStringLiteral(" is not used: ") + reason);
}

QString GetAddressWidth()
{
    return QSysInfo::WordSize == 64 ? QStringLiteral("64") : QStringLiteral("32");
}

QByteArray ImageToolPayload(const QString& toolSource)
{
    return ReadWhole(toolSource);
}

void WriteBytesToFile(const QByteArray& bytes, const QString& path, bool executable)
{
    QFile file(path);
    // NewOnly refuses a file or link that appeared since the existence test.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size())
        throw StepFailure(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString());
    file.close();
    const auto readWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    file.setPermissions(executable ? readWrite | QFileDevice::ExeOwner : readWrite);
}

bool IsTrustedToolFile(const QString& path, QString* reason)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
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
