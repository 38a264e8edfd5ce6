// The transform points the precise estimator reads: one per tone of the
// measurement stimulus. On the octave table tone g makes N·2^g/1023 cycles
// per block of N samples; folded into 0 … N/2 it is read at the nearest point
// (a tie takes the lower). On the precise table every tone sits on its own
// 10 Hz bin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int StimulusToneCount = 10;
inline constexpr std::uint32_t StimulusBasePeriod = 1023;  // samples of the lowest tone

// The read point of each tone of the octave table, in tone order; empty for
// a block length below 2 or not a power of two.
std::vector<std::size_t> PreciseReadBins(std::uint32_t BlockSize);

// Whether a block of BlockSize samples at Sampling is one period of the
// precise table (Sampling / 10 at a rate IsPreciseRate accepts).
bool IsPreciseTableBlock(std::uint32_t Sampling, std::uint32_t BlockSize);
// The read points of the stimulus whose period is BlockSize at Sampling: the
// precise plan's tone bins for a period of the precise table, the octave
// table's (PreciseReadBins) otherwise.
std::vector<std::size_t> MeasurementReadBins(std::uint32_t Sampling, std::uint32_t BlockSize);

// The frequency of point k of an N-point block at the given rate.
long double BinFrequency(std::size_t k, std::uint32_t BlockSize, std::uint32_t Sampling);
