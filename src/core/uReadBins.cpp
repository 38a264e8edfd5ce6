/*
 * Picks the transform points where the stimulus tones are read: a length and rate that match the
 * precise table take its plan's bins, any other length the octave table's points, folded and
 * rounded in integers.
 */
#include "uReadBins.h"

#include <bit>

#include "uPreciseStimulus.h"

std::vector<std::size_t> PreciseReadBins(std::uint32_t BlockSize) {
    std::vector<std::size_t> Bins;
    if (BlockSize < 2 || !std::has_single_bit(BlockSize)) return Bins;
    const std::uint64_t N = BlockSize;
    for (int g = 0; g < StimulusToneCount; ++g) {
        // Cycles per block as an exact fraction Num/1023, folded into 0 … N/2.
        std::uint64_t Num = (N << g) % (N * StimulusBasePeriod);
        // With N = 4096, tone 9 makes 2050.002 cycles, past N/2, and folds to 2045.998; the
        // division gives 2045 and the remainder 1021 rounds it up to 2046.
        if (2 * Num > N * StimulusBasePeriod) Num = N * StimulusBasePeriod - Num;
        std::uint64_t k = Num / StimulusBasePeriod;
        if (2 * (Num % StimulusBasePeriod) > StimulusBasePeriod) ++k;
        Bins.push_back(static_cast<std::size_t>(k));
    }
    return Bins;
}

long double BinFrequency(std::size_t k, std::uint32_t BlockSize, std::uint32_t Sampling) {
    return static_cast<long double>(k) * static_cast<long double>(Sampling) /
           static_cast<long double>(BlockSize);
}

bool IsPreciseTableBlock(std::uint32_t Sampling, std::uint32_t BlockSize) {
    return IsPreciseRate(Sampling) && BlockSize == Sampling / PreciseBinHz;
}

std::vector<std::size_t> MeasurementReadBins(std::uint32_t Sampling, std::uint32_t BlockSize) {
    if (!IsPreciseTableBlock(Sampling, BlockSize)) return PreciseReadBins(BlockSize);
    // The first call at a rate makes the whole plan and is slow; later ones copy the kept bins.
    return PlannedPreciseStimulus(Sampling).Bins;
}
