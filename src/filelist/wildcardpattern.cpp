/*
 * Matches names against a wildcard after case folding both sides. "*" and "*.*" skip matching
 * entirely. Any other pattern ending in ".*" gets a second try without those two characters.
 */
#include "wildcardpattern.h"

namespace tessaline {

WildcardPattern::WildcardPattern(const QString& pattern)
    : m_folded(pattern.toCaseFolded())
    , m_matchesEverything(pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
{
}

bool WildcardPattern::matches(const QString& name) const
{
    if (m_matchesEverything)
        return true;
    const QString folded = name.toCaseFolded();
    if (matchesFolded(m_folded, folded))
        return true;
    // For "readme.*", "readme" fails the first try and then matches "readme".
    return m_folded.endsWith(QLatin1String(".*")) && matchesFolded(QStringView(m_folded).chopped(2), folded);
}

// Walks both texts once, going back only to just after the last "*" when a later part fails.
bool WildcardPattern::matchesFolded(QStringView pattern, QStringView name)
{
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starAt = -1;
    qsizetype resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            // The last star takes one more character. For "*c" against "abc", the star grows over
            // "a", then "b", until "c" matches.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // Leftover stars match nothing, so "abc*" still matches "abc".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

} // namespace tessaline
