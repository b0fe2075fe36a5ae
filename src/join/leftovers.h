#pragma once

// Qt
#include <QByteArray>
#include <QString>

class QRegularExpression;

namespace tessaline {

// A lock on a file or folder that a running join writes, held until the join is over. A program
// that is killed loses its locks with it, which tells what it left behind from what another
// running window is writing.
class WriterLock
{
public:
    WriterLock() = default;
    ~WriterLock();
    WriterLock(WriterLock&& other) noexcept;
    WriterLock& operator=(WriterLock&& other) noexcept;
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    // Locks the entry this process has just made at path. Fails when the entry is gone or is
    // another one by now: a sweep of another window took it for a leftover before the lock.
    bool take(const QString& path);
    void release();

private:
    int m_descriptor = -1;
};

// Removes the entry name in the open folder and, for a folder, all it holds, through descriptors
// that follow no link. Failures are ignored.
void RemoveTreeAt(int folder, const QByteArray& name);

// Removes what killed joins left in the open folder: the entries whose whole name matches, that
// belong to this user and that no running join holds a lock on. Failures are ignored.
void RemoveLeftovers(int folder, const QRegularExpression& name);

} // namespace tessaline
