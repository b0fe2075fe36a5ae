#pragma once

// C++
#include <optional>

// POSIX
#include <dirent.h>

// Qt
#include <QString>

namespace tessaline {

// One pass over the entries of a folder, straight from the system's directory stream. The entry
// type the stream reports spares a status query per entry; symbolic links and file systems that
// report no type are looked at through the folder's descriptor, never through the full path.
class DirectoryReader
{
public:
    enum class Kind { File, Folder, Link, Other, Unknown };

    struct Entry
    {
        const char* name; // valid until the next call of next()
        Kind kind;
    };

    // The identity of a folder on its device, the same through every link that leads to it.
    struct FolderIdentity
    {
        quint64 device = 0;
        quint64 inode = 0;
        friend bool operator==(const FolderIdentity&, const FolderIdentity&) = default;
    };

    explicit DirectoryReader(const QString& folder);
    ~DirectoryReader();
    DirectoryReader(const DirectoryReader&) = delete;
    DirectoryReader& operator=(const DirectoryReader&) = delete;

    // The system's error number when the folder could not be opened or read to its end, else 0.
    int error() const { return m_error; }

    // The next entry other than "." and "..", or none at the end or on a read error.
    std::optional<Entry> next();

    // The identity of the folder being read; none when it could not be opened.
    std::optional<FolderIdentity> identity() const;
    // The identity of the folder an entry leads to, following links; none when it is no folder.
    std::optional<FolderIdentity> folderIdentity(const Entry& entry) const;
    // True when the entry is a symbolic link.
    bool isLink(const Entry& entry) const;
    // True when the entry is a regular file, or a link to one, that opens for reading. A FIFO
    // never blocks this test.
    bool opensAsFile(const Entry& entry) const;

    // The identity of the folder at a full path, following links; none when it is no folder.
    static std::optional<FolderIdentity> identityOf(const QString& folder);

private:
    DIR* m_stream = nullptr;
    int m_error = 0;
};

size_t qHash(const DirectoryReader::FolderIdentity& identity, size_t seed = 0);

} // namespace tessaline
