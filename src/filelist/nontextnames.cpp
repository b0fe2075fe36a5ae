/*
 * Works out which paths were left out because a name in them is not valid text, tallies them by
 * the folder holding them, and words the notice. addIfNotText walks the path from the root with
 * lstat, stopping at the first missing part. If that part has replacement characters, NonTextEntry
 * lists its folder for an entry whose bytes fail DecodedName yet decode lossily to the same text.
 * add records the folder once and counts a file or a folder, and message reads those tallies.
 */
#include "nontextnames.h"

// POSIX
#include <sys/stat.h>

// Qt
#include <QFile>
#include <QFileInfo>

// Local
#include "directoryreader.h"

namespace tessaline {

namespace {
constexpr qsizetype kFoldersNamed = 10;

bool EntryExists(const QString& path)
{
    struct stat status;
    // lstat does not follow a symbolic link, so a link whose target is gone still counts as
    // present here.
    return lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// The kind of the entry of folder whose bytes are no text and decode to name; none without one.
std::optional<NonTextNames::Kind> NonTextEntry(const QString& folder, const QString& name)
{
    DirectoryReader reader(folder);
    while (const auto entry = reader.next()) {
        // The lossy decode is compared because the part itself came from one; entries that
        // DecodedName accepts are readable by their text and cannot be the missing one.
        if (!DecodedName(entry->name) && QFile::decodeName(entry->name) == name)
            return reader.folderIdentity(*entry) ? NonTextNames::Kind::Folder : NonTextNames::Kind::File;
    }
    return std::nullopt;
}

QString Counted(int count, const char* one, const char* many)
{
    return count == 1 ? QString::fromLatin1(one) : QStringLiteral("%1 %2").arg(count).arg(QLatin1String(many));
}
}

std::optional<QString> DecodedName(const char* bytes)
{
    QString name = QFile::decodeName(bytes);
    // A name may hold U+FFFD as real text, so the character alone proves nothing; only a name
    // whose re-encoding differs from its bytes is rejected.
    if (name.contains(QChar::ReplacementCharacter) && QFile::encodeName(name) != bytes)
        return std::nullopt;
    return name;
}

bool NonTextNames::addIfNotText(const QString& path)
{
    if (!path.contains(QChar::ReplacementCharacter))
        return false;
    // The first part that is not there by its text is the one the system names otherwise.
    QString folder = QStringLiteral("/");
    // Relative paths become absolute first, and empty parts from doubled slashes are skipped, so
    // folder grows as "/", "/home/", "/home/x/".
    for (const QString& part : QFileInfo(path).absoluteFilePath().split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!EntryExists(folder + part)) {
            const std::optional<Kind> kind =
                part.contains(QChar::ReplacementCharacter) ? NonTextEntry(folder, part) : std::nullopt;
            if (kind)
                add(folder, *kind);
            return kind.has_value();
        }
        folder += part + QLatin1Char('/');
    }
    return false;
}

void NonTextNames::add(const QString& folder, Kind kind)
{
    QString shown = folder;
    // The trailing slash goes but the root keeps its own: "/home/x/" is shown as "/home/x", while
    // "/" stays "/".
    while (shown.size() > 1 && shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    if (!m_folders.contains(shown))
        m_folders << shown;
    ++(kind == Kind::File ? m_files : m_subFolders);
}

QString NonTextNames::message() const
{
    if (isEmpty())
        return QString();
    QStringList counts;
    if (m_files > 0)
        counts << Counted(m_files, "1 file", "files");
    if (m_subFolders > 0)
        counts << Counted(m_subFolders, "1 folder", "folders");
    const bool one = m_files + m_subFolders == 1;
    QString text = counts.join(QStringLiteral(" and "))
                   + (one ? QStringLiteral(" was left out: its name is not valid text (UTF-8). Rename it to add it.")
                          : QStringLiteral(" were left out: their names are not valid text (UTF-8). Rename them to add "
                                           "them."))
                   + QStringLiteral("\r\n\r\nIn:\r\n") + m_folders.mid(0, kFoldersNamed).join(QStringLiteral("\r\n"));
    // With 13 folders, the first ten are listed and this adds "and 3 folders more"; with 11 it
    // adds "and 1 folder more".
    if (m_folders.size() > kFoldersNamed)
        text += QStringLiteral("\r\nand %1 more").arg(Counted(int(m_folders.size() - kFoldersNamed), "1 folder", "folders"));
    return text;
}

} // namespace tessaline
