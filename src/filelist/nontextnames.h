#pragma once

// C++
#include <optional>

// Qt
#include <QString>
#include <QStringList>

namespace tessaline {

// A name's text when its bytes are valid in the file-name encoding, or when decoding them gives
// back the same bytes; none otherwise. The list holds paths as text and the join hands them on as
// text, so a name that does not survive that trip could never be opened again.
std::optional<QString> DecodedName(const char* bytes);

// The names a scan, a drop or an addition left out because they are not valid text, counted by
// the folder that holds them, so that the user is told once where to rename them.
class NonTextNames
{
public:
    enum class Kind { File, Folder };

    void add(const QString& folder, Kind kind);
    // Counts path when it cannot be found because a part of it is a name that is not valid text:
    // that part's folder holds an entry that decodes to it, replacement characters included, from
    // other bytes. That is how such a name comes from the file dialog, the command line or a drop.
    // False, counting nothing, for any other path.
    bool addIfNotText(const QString& path);
    bool isEmpty() const { return m_folders.isEmpty(); }
    // "2 files and 1 folder were left out: ...", with the folders that hold them (at most ten),
    // or "" when none were.
    QString message() const;

private:
    QStringList m_folders; // in the order they were first met
    int m_files = 0;
    int m_subFolders = 0;
};

} // namespace tessaline
