#include "folderscan.h"

// C++
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

// Qt
#include <QFile>
#include <QHash>
#include <QSet>

// Local
#include "common/guardedsteps.h"
#include "common/paths.h"
#include "common/pseudofilesystems.h"
#include "common/stoptoken.h"
#include "directoryreader.h"
#include "filelisting.h"
#include "nontextnames.h"
#include "scanoutput.h"

namespace tessaline {

namespace {
constexpr qsizetype kPathLimit = 260;

// The failures after which a folder is dropped from the scan in silence.
bool IsUnreadableOrGone(int error)
{
    return error == EACCES || error == EPERM || error == ENOENT || error == ENOTDIR;
}

// The path with every link resolved; empty when it cannot be resolved.
QByteArray RealPath(const QString& path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(QFile::encodeName(path).constData(), nullptr),
                                                           &std::free);
    return real ? QByteArray(real.get()) : QByteArray();
}

// A sub-folder found by the scan.
struct FoundFolder
{
    DirectoryReader::FolderIdentity identity;
    bool throughLink = false;
};

// The steps of one scan level, numbered as the error box reports them: for each folder F,
// 100 F still exists, 102 F is short enough, 104 hand over the batch so far, 106 read F's
// sub-folders; then 108 descend into the new sub-folders; for each new sub-folder S, 110 S still
// exists, 112 hand over the batch so far, 114 append S.
class FolderScan
{
public:
    FolderScan(ScanOutput& output, const StopToken& stop, NonTextNames& nonText)
        : m_steps([&output](const QString& text) { output.tell({ScanTelling::Kind::Error, text}); },
                  OperationLocation(QStringLiteral("Dornwick2021/08/31"), QStringLiteral("AddFolder"),
                                    QStringLiteral("GetSubDirectories2016")))
        , m_output(output)
        , m_stop(stop)
        , m_nonText(nonText)
    {
    }

    // Takes the given folders as the trees of the scan; those on a pseudo file system are removed.
    void claim(QStringList& folders)
    {
        folders.removeIf(IsPseudoFileSystem);
        for (const QString& folder : std::as_const(folders)) {
            if (const auto identity = DirectoryReader::identityOf(folder))
                m_inScan.insert(*identity);
            if (const QByteArray real = RealPath(folder); !real.isEmpty())
                m_trees << (real.endsWith('/') ? real : real + '/');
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
            m_steps.run(104, [&] { m_output.handOver(); });
            if (m_stop.requested())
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
            m_steps.run(112, [&] { m_output.handOver(); });
            if (m_stop.requested())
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
        QHash<QString, FoundFolder> found;
        while (const auto entry = reader.next()) {
            // What was read is dropped: the scan ends at its next check of the stop.
            if (m_stop.requested())
                return true;
            // Most entries are files: they are passed over before their names are decoded.
            const auto identity = reader.folderIdentity(*entry);
            if (!identity)
                continue;
            const std::optional<QString> name = DecodedName(entry->name);
            if (!name)
                m_nonText.add(folder, NonTextNames::Kind::Folder);
            else if (name->size() < kPathLimit && !HasUnsafeChars(*name))
                found.insert(*name, {*identity, reader.isLink(*entry)});
        }
        QStringList names = found.keys();
        SortAsListed(names);
        const auto folderIdentity = reader.identity();
        for (const QString& name : std::as_const(names)) {
            const FoundFolder subFolder = found.value(name);
            // A folder is taken once: a link back into the scan would loop or list files twice.
            if (m_inScan.contains(subFolder.identity))
                continue;
            const QString path = folder + name + NativeSeparator();
            if (subFolder.throughLink && !insideTrees(path))
                continue;
            // Only a mount point can lead onto another file system.
            if (folderIdentity && subFolder.identity.device != folderIdentity->device && IsPseudoFileSystem(path))
                continue;
            m_inScan.insert(subFolder.identity);
            subFolders << path;
        }
        if (reader.error() == 0)
            return true;
        if (IsUnreadableOrGone(reader.error()))
            return false;
        throw StepFailure(qt_error_string(reader.error()));
    }

    // Whether a folder reached through a link lies in one of the scan's trees: a link out of them
    // (a Wine prefix's drive link to /) would add the whole system.
    bool insideTrees(const QString& path) const
    {
        const QByteArray real = RealPath(path) + '/';
        return std::any_of(m_trees.cbegin(), m_trees.cend(), [&](const QByteArray& tree) { return real.startsWith(tree); });
    }

    GuardedSteps m_steps;
    ScanOutput& m_output;
    const StopToken& m_stop;
    NonTextNames& m_nonText;
    QSet<DirectoryReader::FolderIdentity> m_inScan;
    // The scan's trees with every link resolved, each ending with "/".
    QList<QByteArray> m_trees;
};
}

void GetSubDirectories2016(QStringList& folders, bool recurse, ScanOutput& output, const StopToken& stop,
                           NonTextNames& nonText)
{
    FolderScan scan(output, stop, nonText);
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
