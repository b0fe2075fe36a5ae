#pragma once

// Qt
#include <QString>
#include <QStringList>

namespace tessaline {

// Builds a folder tree below root from relative paths: a path ending in "/" is a folder,
// "path -> target" a symbolic link to target as written, any other an empty file; missing parent
// folders are made on the way. Fails the running test when
// something cannot be made.
void MakeFolderTree(const QString& root, const QStringList& relativePaths);

// The paths relative to root, each prefixed with root (which should end with "/").
QStringList PathsBelow(const QString& root, const QStringList& relativePaths);

} // namespace tessaline
