#pragma once

// C++
#include <random>

// Local
#include "randomsource.h"

namespace tessaline {

// Draws from a generator seeded with the time of day when it is made.
class TimeOfDayRandom : public RandomSource
{
public:
    TimeOfDayRandom();

    int between(int lowest, int highest) override;

private:
    std::minstd_rand m_generator;
};

} // namespace tessaline
