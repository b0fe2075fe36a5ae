/*
 * Seeds a minimal-standard generator with the milliseconds since midnight.
 */
#include "timeofdayrandom.h"

// Qt
#include <QTime>

namespace tessaline {

TimeOfDayRandom::TimeOfDayRandom()
    : m_generator(std::minstd_rand::result_type(QTime::currentTime().msecsSinceStartOfDay()) + 1)
{
}

int TimeOfDayRandom::between(int lowest, int highest)
{
    // A new distribution each call; lowest must not exceed highest.
    return std::uniform_int_distribution<int>(lowest, highest)(m_generator);
}

} // namespace tessaline
