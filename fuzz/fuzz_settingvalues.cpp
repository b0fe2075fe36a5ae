// Local
#include "program/settingsstore.h"
#include "fuzzbytes.h"

using namespace tessaline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(FuzzBytes(data, size));
    const std::optional<bool> flag = FlagFromText(text);
    const std::optional<int> number = NumberFromText(text);
    if (number) {
        // What the store writes for a number reads back as that number.
        FuzzCheck(NumberFromText(QString::number(*number)) == number);
        FuzzCheck(FlagFromText(QString::number(*number)) == (*number != 0));
    }
    if (flag)
        FuzzCheck(FlagFromText(*flag ? QStringLiteral("True") : QStringLiteral("False")) == flag);
    return 0;
}
