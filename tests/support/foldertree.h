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

// Makes an empty file, or a folder when the name ends with "/", named by bytes that need not be
// valid text, in folder; returns its full path as bytes. Fails the running test when it cannot.
QByteArray MakeEntryNamedByBytes(const QString& folder, const QByteArray& name);
// Makes a named pipe, or a socket that nothing listens on, at path.
void MakeFifo(const QString& path);
void MakeSocket(const QString& path);
// Removes root and everything below it, names that are not valid text included (which QDir
// cannot name).
void RemoveFolderTree(const QString& root);

// A tree large enough that its scan takes many turns of the event loop: folders sub-folders of
// root ("f0" ...), each holding filesPerFolder empty files ("p0.jpg" ...). Quick to make: the
// files are made straight through the system.
void MakeLargeTree(const QString& root, int folders, int filesPerFolder);

// The paths relative to root, each prefixed with root (which should end with "/").
QStringList PathsBelow(const QString& root, const QStringList& relativePaths);

} // namespace tessaline
