#include "systemmessage.h"

// C++
#include <cstring>

QString SystemMessage(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}
