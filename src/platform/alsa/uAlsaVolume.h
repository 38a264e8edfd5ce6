// How the meter's volume (0..65535, a linear amplitude where 65535 is the
// element's top) maps onto the raw steps of an ALSA mixer element.
//
// - Decibel: the element has a dB scale; level a is placed at top + 20 log10 a
//   and the raw step with the nearest dB value is taken.
// - Cubic: the pulse and pipewire control plugins have no dB scale, and their
//   raw value is the sound server's cubic volume: amplitude = (raw / top)^3,
//   so raw = top * a^(1/3).
// - Linear: anything else; raw steps spread evenly over the amplitude.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::alsa {

constexpr std::uint32_t FullLevel = 65535;

enum class TVolumeLaw { Decibel, Cubic, Linear };

struct TVolumeScale {
    TVolumeLaw Law = TVolumeLaw::Linear;
    long Min = 0;
    long Max = 0;
    // Decibel only: the dB value (hundredths) of every raw step from Min to
    // Max, non-decreasing; a muted bottom step holds MutedDb.
    std::vector<long> Db;
};

// The dB value alsa-lib reports for a step that mutes.
constexpr long MutedDb = -9999999;

std::uint32_t LevelOfRaw(const TVolumeScale& Scale, long Raw);
long RawOfLevel(const TVolumeScale& Scale, std::uint32_t Level);

}  // namespace platform::alsa
