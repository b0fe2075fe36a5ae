/*
 * Scrambles text reversibly with a repeating key: ScrambleText adds the key's byte codes to the
 * text's UTF-8 bytes and stores each result as one Latin-1 character, and UnscrambleText reads
 * those characters back as bytes and subtracts the same codes. Both directions share ShiftCodes.
 */
#include "scramble.h"

// Qt
#include <QByteArray>

// Local
#include "guardedsteps.h"

namespace tessaline {

namespace {
constexpr int kHighestCode = 255;

// Shifts every code by the key's code at the same position, key repeated; direction +1 or -1.
QByteArray ShiftCodes(const QByteArray& codes, const QString& key, int direction)
{
    // The limit counts bytes, not characters: UTF-8 text with many multibyte characters reaches it
    // sooner, while the unscrambled side counts one byte per Latin-1 character.
    if (codes.size() > kLongestScrambledText)
        throw StepFailure(QStringLiteral("Overflow"));
    const QByteArray keyCodes = key.toUtf8();
    if (keyCodes.isEmpty() && !codes.isEmpty())
        throw StepFailure(QStringLiteral("Invalid procedure call or argument"));
    QByteArray shifted(codes.size(), Qt::Uninitialized);
    qsizetype k = 0;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const int c = quint8(codes[i]);
        const int e = quint8(keyCodes[k]);
        // The key restarts at its first byte after its last, so a 3-byte key shifts bytes 0, 3, 6…
        // by its first code.
        k = (k + 1) % keyCodes.size();
        int s = c + direction * e;
        // Wrapping by 255 keeps results in 1..255: 200 + 100 = 300 becomes 45, and unscrambling
        // gives 45 - 100 = -55, which becomes 200 again.
        if (s > kHighestCode)
            s -= kHighestCode;
        else if (s < 1)
            s += kHighestCode;
        shifted[i] = char(s);
    }
    return shifted;
}
}

QString ScrambleText(const QString& text, const QString& key)
{
    return QString::fromLatin1(ShiftCodes(text.toUtf8(), key, +1));
}

QString UnscrambleText(const QString& scrambled, const QString& key)
{
    return QString::fromUtf8(ShiftCodes(scrambled.toLatin1(), key, -1));
}

} // namespace tessaline
