#pragma once

namespace tessaline {

// Whole numbers drawn with equal chance. Start-up's home-page chance draws from one, so that a
// test can script the draw instead of opening a browser one start in a hundred.
class RandomSource
{
public:
    virtual ~RandomSource() = default;

    // A number from lowest to highest, both included.
    virtual int between(int lowest, int highest) = 0;
};

} // namespace tessaline
