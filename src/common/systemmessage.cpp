/*
 * Turns an errno value into strerror's text, decoded from the locale's 8-bit encoding.
 */
#include "systemmessage.h"

// C++
#include <cstring>

namespace tessaline {

QString SystemMessage(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

} // namespace tessaline
