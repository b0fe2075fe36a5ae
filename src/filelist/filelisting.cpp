#include "filelisting.h"

// C++
#include <algorithm>

// Qt
#include <QFile>

// Local
#include "common/paths.h"
#include "directoryreader.h"
#include "nontextnames.h"
#include "wildcardpattern.h"

namespace tessaline {

// Most names are plain ASCII, which needs no look-up in the character tables.
char16_t UpperUnit(QChar unit)
{
    const char16_t code = unit.unicode();
    if (code < 128)
        return code >= u'a' && code <= u'z' ? char16_t(code - (u'a' - u'A')) : code;
    return unit.toUpper().unicode();
}

// Compares unit by unit after upper-casing each, as the original file system's upcase table does;
// names equal that way keep a fixed order by their exact text.
bool ListedBefore(QStringView left, QStringView right)
{
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t l = UpperUnit(left[i]);
        const char16_t r = UpperUnit(right[i]);
        if (l != r)
            return l < r;
    }
    return left.size() != right.size() ? left.size() < right.size() : left < right;
}

void SortAsListed(QStringList& names)
{
    std::sort(names.begin(), names.end(), ListedBefore);
}

QStringList ListFilesInFolder(const QString& folder, const QString& pattern)
{
    return ListFilesInFolder(folder, QStringList{pattern});
}

QStringList ListFilesInFolder(const QString& folder, const QStringList& patterns, QStringList* nonTextNames)
{
    const QChar separator = NativeSeparator();
    DirectoryReader reader(folder.endsWith(separator) ? folder : folder + separator);
    QList<WildcardPattern> wildcards;
    for (const QString& pattern : patterns)
        wildcards << WildcardPattern(pattern);
    const auto matches = [&](const QString& name) {
        return std::any_of(wildcards.cbegin(), wildcards.cend(),
                           [&](const WildcardPattern& wildcard) { return wildcard.matches(name); });
    };
    QStringList names;
    while (const auto entry = reader.next()) {
        if (entry->kind == DirectoryReader::Kind::Folder)
            continue;
        if (const auto name = DecodedName(entry->name)) {
            if (matches(*name) && reader.opensAsFile(*entry))
                names << *name;
        } else if (nonTextNames) {
            // Named by its text with replacement characters, as far as it can be named.
            const QString shown = QFile::decodeName(entry->name);
            if (matches(shown) && reader.opensAsFile(*entry))
                *nonTextNames << shown;
        }
    }
    SortAsListed(names);
    return names;
}

} // namespace tessaline
