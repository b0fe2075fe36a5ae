#include "filelisting.h"

// C++
#include <algorithm>
#include <numeric>
#include <vector>

// Qt
#include <QFile>

// Local
#include "common/paths.h"
#include "directoryreader.h"
#include "throttledpump.h"
#include "wildcardpattern.h"

namespace {
// A name whose bytes are not valid in the file-name encoding cannot be opened again through its
// decoded text, so it never counts as present.
std::optional<QString> DecodedName(const char* bytes)
{
    QString name = QFile::decodeName(bytes);
    if (name.contains(QChar::ReplacementCharacter) && QFile::encodeName(name) != bytes)
        return std::nullopt;
    return name;
}
}

void SortAsListed(QStringList& names)
{
    QStringList keys;
    keys.reserve(names.size());
    for (const QString& name : names)
        keys << name.toUpper();
    std::vector<qsizetype> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    // A folder of many thousand names takes long enough to sort that the window must get its
    // turn in between.
    unsigned comparisons = 0;
    std::sort(order.begin(), order.end(), [&](qsizetype left, qsizetype right) {
        if ((++comparisons & 1023u) == 0)
            PumpEventsThrottled();
        const int byKey = keys[left].compare(keys[right]);
        return byKey != 0 ? byKey < 0 : names[left] < names[right];
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (qsizetype index : order)
        sorted << names[index];
    names.swap(sorted);
}

QStringList ListFilesInFolder(const QString& folder, const QString& pattern)
{
    const QChar separator = NativeSeparator();
    DirectoryReader reader(folder.endsWith(separator) ? folder : folder + separator);
    const WildcardPattern wildcard(pattern);
    QStringList names;
    while (const auto entry = reader.next()) {
        PumpEventsThrottled();
        if (entry->kind == DirectoryReader::Kind::Folder)
            continue;
        const auto name = DecodedName(entry->name);
        if (name && wildcard.matches(*name) && reader.opensAsFile(*entry))
            names << *name;
    }
    SortAsListed(names);
    return names;
}

bool FileIsPresent(const QString& path)
{
    return DirectoryReader::opensAsFile(path);
}
