#pragma once

// Qt
#include <QByteArray>
#include <QMap>
#include <QString>

namespace tessaline {

// Every entry under a folder, sub-folders included, by its path inside the folder: a file with its
// bytes, a folder as "<folder>", a link as "-> target" (never followed). Two equal snapshots mean
// nothing in the folder was added, removed or changed.
using FolderSnapshot = QMap<QString, QByteArray>;
FolderSnapshot SnapshotOf(const QString& folder);

// Makes a folder read-only for root too, by mounting it read-only over itself; root passes every
// permission check, but not a read-only mount. Fails the running test when it cannot mount.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(QString folder);
    ~ReadOnlyFolder() { release(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Writable again.
    void release();

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace tessaline
