#pragma once

// Qt
#include <QString>

namespace tessaline {

// A file-name wildcard ("*" any run of characters, "?" any one character) matched without regard
// to case, the way the folder listing of the original file system matches it: a pattern ending in
// ".*" also takes names without that dot, so "*.*" matches every name.
class WildcardPattern
{
public:
    explicit WildcardPattern(const QString& pattern);

    bool matches(const QString& name) const;

private:
    static bool matchesFolded(QStringView pattern, QStringView name);

    QString m_folded;
    bool m_matchesEverything = false;
};

} // namespace tessaline
