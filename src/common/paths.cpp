/*
 * Path helpers: the existence checks go through QFileInfo, and the rest is string work on a given
 * separator, with no case folding and no resolving of "." or "..".
 */
#include "paths.h"

// Qt
#include <QDir>
#include <QFileInfo>

namespace tessaline {

QChar NativeSeparator()
{
    return QDir::separator();
}

bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString ExpandHome(const QString& path, const QString& home)
{
    if (path == QLatin1String("~"))
        return home;
    if (path.startsWith(QLatin1String("~/")))
        return home + path.mid(1);
    return path;
}

QString AbsoluteFrom(const QString& folder, const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return path;
    // A "/" is added only when folder lacks one: "/home/u" and "a.jpg" give "/home/u/a.jpg"; an
    // empty folder gives "/a.jpg".
    return folder.endsWith(QLatin1Char('/')) ? folder + path : folder + QLatin1Char('/') + path;
}

static QString CollapseDoubledSeparators(const QString& text, QChar separator)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        result += text[i];
        // Each kept separator skips one that follows it, so a run of n shrinks to about half:
        // three or four become two, five become three.
        if (text[i] == separator && i + 1 < text.size() && text[i + 1] == separator)
            ++i;
    }
    return result;
}

QString NormalizePath(const QString& path, QChar separator)
{
    const bool networkRule = separator == QLatin1Char('\\');
    if (!networkRule || !path.startsWith(separator))
        return CollapseDoubledSeparators(path, separator);
    qsizetype restStart = 0;
    while (restStart < path.size() && path[restStart] == separator)
        ++restStart;
    // All leading separators are dropped and exactly two are put back: three backslashes before
    // "server" leave two.
    return QString(2, separator) + CollapseDoubledSeparators(path.mid(restStart), separator);
}

QString FileNameOf(const QString& path, QChar separator)
{
    // lastIndexOf gives -1 when there is no separator, so the +1 takes the whole text here and
    // none in FolderOf.
    return path.mid(path.lastIndexOf(separator) + 1);
}

QString FolderOf(const QString& path, QChar separator)
{
    return path.left(path.lastIndexOf(separator) + 1);
}

QString StripExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // "photo.jpg" gives "photo", while ".profile" is kept whole because its dot is at index 0.
    return dot >= 1 ? path.left(dot) : path;
}

QString PathLines(const QStringList& paths)
{
    // 45 paths give 40 lines, then the line "and 5 more".
    QString lines = paths.mid(0, kMostPathsNamed).join(QStringLiteral("\r\n"));
    if (paths.size() > kMostPathsNamed)
        lines += QStringLiteral("\r\nand %1 more").arg(paths.size() - kMostPathsNamed);
    return lines;
}

} // namespace tessaline
