/*
 * Helpers for checking that bad input leaves a folder untouched. SnapshotOf records every entry
 * below a folder so that two snapshots can be compared. ReadOnlyFolder bind-mounts a folder
 * read-only over itself for as long as it lives, which needs mount privileges. Its destructor
 * detaches the mount through release.
 */
#include "badinputfixtures.h"

// C++
#include <cerrno>

// POSIX
#include <sys/mount.h>

// Qt
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// Local
#include "common/systemmessage.h"

namespace tessaline {

FolderSnapshot SnapshotOf(const QString& folder)
{
    FolderSnapshot snapshot;
    const QDir root(folder);
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        // Keys are relative paths such as "sub/a.txt", so only the contents decide equality, not
        // where the folder lies.
        const QString name = root.relativeFilePath(entry.filePath());
        if (entry.isSymLink()) {
            snapshot[name] = "-> " + QFile::encodeName(entry.symLinkTarget());
        } else if (entry.isDir()) {
            snapshot[name] = "<folder>";
        } else {
            QFile file(entry.filePath());
            // A file that cannot be opened still gets an entry, so a file that turns readable or
            // unreadable shows up as a change.
            snapshot[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
        }
    }
    return snapshot;
}

ReadOnlyFolder::ReadOnlyFolder(QString folder)
    : m_folder(std::move(folder))
{
    const QByteArray path = QFile::encodeName(m_folder);
    // A bind mount takes the read-only flag only when it is mounted again.
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
        QTest::qFail(qPrintable(QStringLiteral("cannot bind-mount: ") + SystemMessage(errno)),
                     __FILE__, __LINE__);
        return;
    }
    // Set before the read-only remount so that release still undoes the bind mount when that
    // second step fails.
    m_mounted = true;
    if (::mount(nullptr, path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        QTest::qFail(qPrintable(QStringLiteral("cannot make the mount read-only: ") + SystemMessage(errno)),
                     __FILE__, __LINE__);
}

void ReadOnlyFolder::release()
{
    // MNT_DETACH unmounts lazily, so it does not fail while something inside still holds the mount
    // busy.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    m_mounted = false;
}

} // namespace tessaline
