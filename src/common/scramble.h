#pragma once

// Qt
#include <QString>

namespace tessaline {

// The key the sample list is scrambled with in the settings store.
inline constexpr const char* kSampleKey = "wrenfold";

// The longest text either direction takes: positions are counted in 16-bit signed integers that
// must still step once past the last character.
inline constexpr qsizetype kLongestScrambledText = 32766;

// Adds the key's codes, cycling through the key, to the codes of the text's UTF-8 bytes, wrapping
// from 255 to 1, and returns the result as Latin-1 characters with those codes; a scrambled text
// never holds code 0. Throws StepFailure ("Overflow") for a text of more than
// kLongestScrambledText codes, and for an empty key.
QString ScrambleText(const QString& text, const QString& key);

// The reverse of ScrambleText: UnscrambleText(ScrambleText(t, k), k) == t for every text whose
// UTF-8 bytes lie between 1 and 255, that is every text without a NUL character.
QString UnscrambleText(const QString& scrambled, const QString& key);

} // namespace tessaline
