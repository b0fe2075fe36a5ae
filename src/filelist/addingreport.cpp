/*
 * Reads the extension answer of "Add All" into glob patterns and builds the progress-bar texts.
 * When nothing matched, it looks for extensions of the same picture kind. ExtensionPatterns
 * produces the patterns, and NearPatterns derives the sibling extensions from them.
 * NothingMatchedText then names what those siblings found and the answer to type instead.
 */
#include "addingreport.h"

// C++
#include <algorithm>
#include <array>

// Qt
#include <QRegularExpression>

namespace tessaline {

namespace {
// Extensions that people use for the same pictures: a folder of ".jpeg" files is what someone
// typing "jpg" looks for.
const std::array<QStringList, 3> kNearExtensions{{
    {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("jfif")},
    {QStringLiteral("tif"), QStringLiteral("tiff")},
    {QStringLiteral("heic"), QStringLiteral("heif")},
}};

QString PatternOf(QString extension)
{
    // "*" and "*.*" pass through unchanged, so they keep matching every name.
    if (extension == QLatin1String("*") || extension == QLatin1String("*.*"))
        return extension;
    // "*.jpg", ".jpg" and "jpg" all become "*.jpg"; the case typed is kept, so ".JPG" gives
    // "*.JPG".
    if (extension.startsWith(QLatin1String("*.")))
        extension.remove(0, 2);
    else if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    return QStringLiteral("*.") + extension;
}

QString ExtensionOf(const QString& pattern)
{
    // Lower-cased so that a typed "JPG" still finds its group; "*" gives an empty extension, which
    // is in no group.
    return pattern.startsWith(QLatin1String("*.")) ? pattern.mid(2).toLower() : QString();
}
}

QStringList ExtensionPatterns(const QString& answer)
{
    // Built once and reused across calls; commas, semicolons and runs of whitespace all split the
    // answer.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QStringList patterns;
    for (const QString& extension : answer.split(separators, Qt::SkipEmptyParts)) {
        // Both would give "*.", a pattern with no extension, so they are skipped; an answer of
        // only these yields an empty list.
        if (extension == QLatin1String(".") || extension == QLatin1String("*."))
            continue;
        const QString pattern = PatternOf(extension);
        // "jpg JPG" gives only "*.jpg": duplicates are compared without case and the first
        // spelling wins.
        if (!patterns.contains(pattern, Qt::CaseInsensitive))
            patterns << pattern;
    }
    return patterns;
}

QStringList NearPatterns(const QStringList& patterns)
{
    QStringList typed;
    for (const QString& pattern : patterns)
        typed << ExtensionOf(pattern);
    QStringList near;
    for (const QStringList& group : kNearExtensions) {
        // Only groups that share an extension with the answer contribute: "*.jpg" gives "*.jpeg",
        // "*.jpe" and "*.jfif", and "*.png" gives nothing.
        if (!std::any_of(group.cbegin(), group.cend(), [&](const QString& e) { return typed.contains(e); }))
            continue;
        for (const QString& extension : group) {
            if (!typed.contains(extension))
                near << QStringLiteral("*.") + extension;
        }
    }
    return near;
}

QString AddedText(int count)
{
    return count == 1 ? QStringLiteral("1 file added.") : QStringLiteral("%1 files added.").arg(count);
}

QString NothingMatchedText(const QStringList& patterns, const QString& folder, const QStringList& nearFiles)
{
    QString text = QStringLiteral("No files added: no file matched %1 in %2.")
                       .arg(patterns.join(QStringLiteral(", ")), folder);
    if (nearFiles.isEmpty())
        return text;
    QStringList found;
    for (const QString& file : nearFiles) {
        // The extension is whatever follows the last dot, lower-cased, and each one is listed once
        // however many files have it.
        const QString extension = file.mid(file.lastIndexOf(QLatin1Char('.')) + 1).toLower();
        if (!found.contains(extension))
            found << extension;
    }
    QStringList typed;
    for (const QString& pattern : patterns)
        typed << pattern.mid(2);
    // For patterns "*.jpg" and near files a.jpeg and b.JPE this adds "It holds 2 .jpeg/.jpe files:
    // type jpg,jpeg,jpe to add them too."
    return text
        + QStringLiteral(" It holds %1 .%2 %3: type %4 to add them too.")
              .arg(QString::number(nearFiles.size()), found.join(QStringLiteral("/.")),
                   nearFiles.size() == 1 ? QStringLiteral("file") : QStringLiteral("files"),
                   (typed + found).join(QLatin1Char(',')));
}

} // namespace tessaline
