#pragma once

// C++
#include <cmath>

namespace tessaline {

// The integer nearest to value, a half going to the even neighbour (nearbyint in the default
// rounding mode), as the progress figures and the quality estimate round.
inline int RoundHalfToEven(double value)
{
    return int(std::nearbyint(value));
}

} // namespace tessaline
