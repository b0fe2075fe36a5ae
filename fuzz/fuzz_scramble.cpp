// Local
#include "common/guardedsteps.h"
#include "common/scramble.h"
#include "fuzzbytes.h"

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString key = QLatin1String(kSampleKey);
    // Any stored text unscrambles without a fault, however it was edited.
    const QString stored = QString::fromLatin1(FuzzBytes(data, size));
    try {
        UnscrambleText(stored, key);
    } catch (const StepFailure&) {
    }
    // A text without NULs comes back whole, and its scrambled form holds no NUL.
    const QString text = QString::fromUtf8(FuzzBytes(data, size)).remove(QChar(0));
    if (text.toUtf8().size() <= kLongestScrambledText) {
        const QString scrambled = ScrambleText(text, key);
        FuzzCheck(!scrambled.contains(QChar(0)));
        FuzzCheck(UnscrambleText(scrambled, key) == text);
    }
    return 0;
}
