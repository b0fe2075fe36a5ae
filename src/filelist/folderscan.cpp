#include "folderscan.h"

// C++
#include <cerrno>

// Qt
#include <QFile>
#include <QHash>
#include <QSet>

// Local
#include "common/busystate.h"
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "directoryreader.h"
#include "filelisting.h"
#include "throttledpump.h"

namespace tessaline {

namespace {
constexpr qsizetype kPathLimit = 260;

// The failures after which a folder is dropped from the scan in silence.
bool IsUnreadableOrGone(int error)
{
    return error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR;
}

// The steps of one scan level, numbered as the error box reports them: for each folder F,
// 100 F still exists, 102 F is short enough, 104 pump events, 106 read F's sub-folders; then
// 108 descend into the new sub-folders; for each new sub-folder S, 110 S still exists, 112 pump
// events, 114 append S.
class FolderScan
{
public:
    FolderScan(Dialogs& dialogs, const BusyState& busy)
        : m_steps(dialogs, OperationLocation(QStringLiteral("Dornwick2021/08/31"), QStringLiteral("AddFolder"),
                                             QStringLiteral("GetSubDirectories2016")))
        , m_busy(busy)
    {
    }

    void claim(const QStringList& folders)
    {
        for (const QString& folder : folders) {
            if (const auto identity = DirectoryReader::identityOf(folder))
                m_inScan.insert(*identity);
        }
    }

    void scan(QStringList& folders, bool recurse)
    {
        QStringList subFolders;
        // The folders removed on the way must not shift the walk.
        const QStringList walked = folders;
        for (const QString& folder : walked) {
            if (m_steps.test(100, [&] { return !FolderExists(folder); }))
                continue;
            if (m_steps.test(102, [&] { return folder.size() >= kPathLimit; }))
                continue;
            m_steps.run(104, [] { PumpEventsThrottled(); });
            if (m_busy.stopRequested())
                return;
            m_steps.run(106, [&] {
                if (!readSubFolders(folder, subFolders))
                    folders.removeOne(folder);
            });
        }
        if (recurse && !subFolders.isEmpty())
            m_steps.run(108, [&] { scan(subFolders, true); });
        for (const QString& subFolder : std::as_const(subFolders)) {
            if (m_steps.test(110, [&] { return !FolderExists(subFolder); }))
                continue;
            m_steps.run(112, [] { PumpEventsThrottled(); });
            if (m_busy.stopRequested())
                return;
            m_steps.run(114, [&] { folders << subFolder; });
        }
    }

private:
    // Appends the acceptable sub-folders of folder to subFolders, in listing order. False when
    // they cannot be read for lack of permission or because the folder vanished; throws on any
    // other failure. What was read before a failure is appended all the same.
    bool readSubFolders(const QString& folder, QStringList& subFolders)
    {
        DirectoryReader reader(folder);
        QHash<QString, DirectoryReader::FolderIdentity> found;
        while (const auto entry = reader.next()) {
            PumpEventsThrottled();
            // What was read is dropped: the scan ends at its next check of the stop.
            if (m_busy.stopRequested())
                return true;
            // Most entries are files: they are passed over before their names are decoded.
            const auto identity = reader.folderIdentity(*entry);
            if (!identity)
                continue;
            const QString name = QFile::decodeName(entry->name);
            if (name.size() < kPathLimit && !HasUnsafeChars(name))
                found.insert(name, *identity);
        }
        QStringList names = found.keys();
        SortAsListed(names);
        for (const QString& name : std::as_const(names)) {
            // A folder is taken once: a link back into the scan would loop or list files twice.
            const auto identity = found.value(name);
            if (!m_inScan.contains(identity)) {
                m_inScan.insert(identity);
                subFolders << folder + name + NativeSeparator();
            }
        }
        if (reader.error() == 0)
            return true;
        if (IsUnreadableOrGone(reader.error()))
            return false;
        throw StepFailure(qt_error_string(reader.error()));
    }

    GuardedSteps m_steps;
    const BusyState& m_busy;
    QSet<DirectoryReader::FolderIdentity> m_inScan;
};
}

void GetSubDirectories2016(QStringList& folders, bool recurse, Dialogs& dialogs, const BusyState& busy)
{
    FolderScan scan(dialogs, busy);
    scan.claim(folders);
    scan.scan(folders, recurse);
}

bool HasUnsafeChars(const QString& name)
{
    for (const QChar character : name) {
        const char16_t code = character.unicode();
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?' || code == QChar::ReplacementCharacter)
            return true;
    }
    return false;
}

} // namespace tessaline
