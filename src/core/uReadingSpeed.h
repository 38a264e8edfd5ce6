// How fast the precise reading comes: the length of the estimator's window.
// Slow is a second of audio (the default, and the described mode's window
// whatever the speed), medium about half a second, fast about a tenth.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class TReadingSpeed { Fast, Medium, Slow };

// The most readings of a speed one shown reading pools (a hundred seconds
// at the slow speed).
inline constexpr std::uint32_t MaxAverage = 100;

// "fast", "medium", "slow".
const char* ReadingSpeedName(TReadingSpeed Speed);
// The speed of a name ReadingSpeedName gives; none for any other text.
std::optional<TReadingSpeed> ParseReadingSpeed(const std::string& Name);

// The whole blocks of BlockLength samples a window holds at Sampling Hz.
// Slow: the fewest that hold a second. Fast and medium: the count nearest
// their tenth or half of a second, one at least (a window of one block takes
// its scatter from its difference to the window before).
std::uint32_t WindowBlocks(TReadingSpeed Speed, std::uint32_t Sampling, std::uint32_t BlockLength);
