// Warnings about a recording whose readings are not to be trusted although
// it can be analysed: samples at full scale (the card's input clipped the
// signal) and a signal too little above the noise. Fed one period of the
// stimulus at a time, in constant memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "uDataTypes.h"

class TRecordingChecks {
  public:
    // A sample this close to full scale (±1) was clipped: 16 bits' highest
    // and lowest codes, 8 bits' too.
    static constexpr long double FullScale = 0.9999L;
    // Below this ratio of the signal's power to the noise's (20 dB) a
    // reading's every figure is noise's as much as the part's.
    static constexpr long double MinSignalToNoise = 100;

    // One period of the stimulus (both channels, the same length each time).
    void Add(const TDataMatrix& Period);

    // The warnings, each a sentence for the program's message; none for a
    // clean recording. Swap: the inputs' roles exchanged.
    std::vector<std::string> Warnings(bool Swap) const;

  private:
    std::array<std::uint64_t, 2> FClipped{};
    // Per channel, summed over the periods: the power about the period's
    // mean, and half the power of the difference from the period before
    // (which holds the noise alone: the stimulus repeats each period).
    std::array<long double, 2> FPower{}, FNoise{};
    std::uint64_t FPeriods = 0;
    TDataMatrix FLast;
};
