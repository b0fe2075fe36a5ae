#pragma once

// Qt
#include <QString>
#include <QStringList>

namespace tessaline {

// The bare names of the files in folder that match the wildcard pattern (see WildcardPattern) and
// are present, dot-files included, folders left out, in the order the original file system lists
// them: by upper-cased name. folder may end with the separator or not. Empty when nothing matches
// or the folder cannot be read.
QStringList ListFilesInFolder(const QString& folder, const QString& pattern);
// The same for names that match any of the patterns, each name once. Names that are not valid
// text (see DecodedName) are left out; with nonTextNames, those that match and are present are
// appended there, decoded with replacement characters.
QStringList ListFilesInFolder(const QString& folder, const QStringList& patterns, QStringList* nonTextNames = nullptr);

// Sorts bare names in the order the original file system lists a folder: by upper-cased name.
void SortAsListed(QStringList& names);

} // namespace tessaline
