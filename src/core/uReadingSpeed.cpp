/*
 * Maps the reading speeds to their names and back, and to the number of blocks a window holds.
 */
#include "uReadingSpeed.h"

#include <algorithm>
#include <cmath>

const char* ReadingSpeedName(TReadingSpeed Speed) {
    switch (Speed) {
        case TReadingSpeed::Fast:
            return "fast";
        case TReadingSpeed::Medium:
            return "medium";
        // Slow shares the return after the switch, which gives every path a name.
        case TReadingSpeed::Slow:
            break;
    }
    return "slow";
}

std::optional<TReadingSpeed> ParseReadingSpeed(const std::string& Name) {
    // Comparing with the names written above keeps both directions in step; the match is exact,
    // case included.
    for (const TReadingSpeed Speed : {TReadingSpeed::Fast, TReadingSpeed::Medium, TReadingSpeed::Slow})
        if (Name == ReadingSpeedName(Speed)) return Speed;
    return std::nullopt;
}

std::uint32_t WindowBlocks(TReadingSpeed Speed, std::uint32_t Sampling, std::uint32_t BlockLength) {
    // At least 1, so that a zero length cannot divide by zero below.
    const std::uint64_t Rate = std::max<std::uint32_t>(Sampling, 1);
    const std::uint64_t Length = std::max<std::uint32_t>(BlockLength, 1);
    // Rounded up, so the window lasts at least a second: 48000 / 4096 = 11.7 gives 12 blocks.
    if (Speed == TReadingSpeed::Slow)
        return static_cast<std::uint32_t>(std::max<std::uint64_t>((Rate + Length - 1) / Length, 1));
    const double Seconds = Speed == TReadingSpeed::Fast ? 0.1 : 0.5;
    // Rounded to the nearest: at 48000 Hz and 4096 samples, fast is 1.17, so 1 block, and medium
    // 5.86, so 6. Longer blocks may round to 0, hence the floor of one.
    const double Blocks = std::round(Seconds * static_cast<double>(Rate) / static_cast<double>(Length));
    return static_cast<std::uint32_t>(std::max(Blocks, 1.0));
}
