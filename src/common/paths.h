#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace tessaline {

// File and path routines shared by the join job, the file list and start-up. The text routines
// take the separator as a parameter so that both the POSIX and the Windows rules stay testable
// on any platform.

QChar NativeSeparator();

// True when the path's metadata can be read; an existing folder counts too. Never fails.
bool FileExists(const QString& path);
// True when the path is a directory. Never fails.
bool FolderExists(const QString& path);

// Collapses doubled separators in one left-to-right pass ("\\\" becomes "\\"). With the Windows
// separator a path that starts with "\" keeps a leading "\\" (a network path); on POSIX every
// absolute path starts with "/", so the pass covers the whole path.
QString NormalizePath(const QString& path, QChar separator = NativeSeparator());

// "~" and a path starting with "~/" name the home folder, as a shell reads them; any other path
// is returned as it is ("~user" too: only the user's own home is meant).
QString ExpandHome(const QString& path, const QString& home);

// The path taken from folder when it is relative. Unlike QDir, a path that starts with ':' is a
// relative one here, not one of Qt's resources.
QString AbsoluteFrom(const QString& folder, const QString& path);

// The text after the last separator, or the whole text when there is none.
QString FileNameOf(const QString& path, QChar separator = NativeSeparator());
// The text up to and including the last separator, or "" when there is none.
QString FolderOf(const QString& path, QChar separator = NativeSeparator());
// The text before the last ".", unless that dot is the first character or absent.
QString StripExtension(const QString& path);

// The most paths a message names before it only counts the rest.
inline constexpr qsizetype kMostPathsNamed = 40;
// The paths one a line, as the boxes write them (CR LF): the first kMostPathsNamed, then a line
// "and N more", so that a message about a list of thousands stays one that can be read.
QString PathLines(const QStringList& paths);

} // namespace tessaline
