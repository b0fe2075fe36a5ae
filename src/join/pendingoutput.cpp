#include "pendingoutput.h"

// C++
#include <cerrno>
#include <cstdio>
#include <cstring>

// POSIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

// Local
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "common/systemmessage.h"

namespace tessaline {

namespace {
// When an append fails the tool writes each input as a numbered piece: name-0.jpg, name-1.jpg.
QSet<QString> NumberedPiecesOf(const QString& outputPath)
{
    const QFileInfo output(outputPath);
    const QRegularExpression piece(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(output.completeBaseName()) + QStringLiteral("-\\d+\\.")
        + QRegularExpression::escape(output.suffix())));
    QSet<QString> pieces;
    const QStringList names = output.dir().entryList({output.completeBaseName() + QStringLiteral("-*")},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (piece.match(name).hasMatch())
            pieces << output.dir().filePath(name);
    }
    return pieces;
}

const QString kPendingPattern = QStringLiteral("\\.tessaline-[0-9a-f]{16}");

// The pending files of killed joins, then the numbered pieces that no pending file owns any more.
void RemoveLeftoverOutputs(const QString& folder)
{
    RemoveLeftovers(folder, QRegularExpression(QRegularExpression::anchoredPattern(kPendingPattern + QStringLiteral("\\.jpg"))));
    const QRegularExpression piece(QRegularExpression::anchoredPattern(QStringLiteral("(%1)-\\d+\\.jpg").arg(kPendingPattern)));
    const QDir directory(folder);
    for (const QString& name : directory.entryList({QStringLiteral(".tessaline-*")}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = piece.match(name);
        if (match.hasMatch() && !EntryExists(directory.filePath(match.captured(1) + QStringLiteral(".jpg")))) {
            const QFileInfo info(directory.filePath(name));
            if (info.ownerId() == ::getuid() && !info.isSymLink())
                DeleteFileQuietly(info.filePath());
        }
    }
}

// renameat2 with RENAME_NOREPLACE where the file system has it, else link and unlink: both fail
// with EEXIST on a taken name instead of replacing it.
int MoveWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

StepFailure MoveFailure(const QString& path, int errorNumber)
{
    return StepFailure(QStringLiteral("Cannot save the joined picture as ") + path + QStringLiteral(": ")
                       + SystemMessage(errorNumber));
}
}

PendingOutput::PendingOutput(const QString& folder)
{
    RemoveLeftoverOutputs(folder);
    // A dot name: file managers do not show a picture that is still being written.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = folder + NativeSeparator() + QStringLiteral(".tessaline-%1.jpg")
                                 .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file >= 0) {
            ::close(file);
            // Another window's sweep may have taken the new file before the lock: try another name.
            if (!m_lock.take(path))
                continue;
            m_path = path;
            m_piecesBefore = NumberedPiecesOf(path);
            return;
        }
        if (errno != EEXIST)
            throw StepFailure(QStringLiteral("Cannot write in the folder ") + folder + QStringLiteral(": ") + SystemMessage(errno));
    }
    throw StepFailure(QStringLiteral("Cannot find a free name in the folder ") + folder);
}

PendingOutput::~PendingOutput()
{
    discard();
}

bool PendingOutput::holdsPicture() const
{
    const QFileInfo file(m_path);
    return !m_path.isEmpty() && file.isFile() && file.size() > 0;
}

QString PendingOutput::moveToFreeName(const QString& firstCandidate)
{
    QString candidate = firstCandidate;
    for (int counter = 1;; ++counter) {
        const int error = moveTo(candidate);
        if (error == 0)
            return candidate;
        if (error != EEXIST)
            throw MoveFailure(candidate, error);
        candidate = NextOutputCandidate(candidate, counter);
    }
}

QString PendingOutput::moveToExactName(const QString& path)
{
    if (const int error = moveTo(path); error != 0)
        throw MoveFailure(path, error);
    return path;
}

int PendingOutput::moveTo(const QString& path)
{
    const int error = MoveWithoutReplacing(QFile::encodeName(m_path), QFile::encodeName(path));
    if (error == 0) {
        m_path.clear();
        m_lock.release();
    }
    return error;
}

void PendingOutput::discard()
{
    if (m_path.isEmpty())
        return;
    for (const QString& piece : NumberedPiecesOf(m_path) - m_piecesBefore)
        DeleteFileQuietly(piece);
    DeleteFileQuietly(m_path);
    m_path.clear();
    m_lock.release();
}

bool EntryExists(const QString& path)
{
    struct stat info {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString NextOutputCandidate(const QString& path, int counter)
{
    return StripExtension(path) + QString::number(counter) + QStringLiteral(".jpg");
}

} // namespace tessaline
