// The noise one block of the precise table shows at its tones, as it moves
// the ratio V/(U − V) the precise reading takes at each: what a window of one
// block can tell of its own scatter.
//
// Noise (dU, dV) on a tone's lines moves the ratio by (U·dV − V·dU)/(U − V)².
// The free lines nearest the tone (no tone, product or hum on them) are
// samples of that noise: each gives one such move, and their mean square is
// the ratio's variance. Noise common to both inputs in the proportion of the
// tone itself (the output's own noise, a tone's leakage) moves no ratio and
// drops out of the sum as it does out of the reading.
#pragma once

#include <cstddef>
#include <vector>

#include "uDataTypes.h"
#include "uPreciseStimulus.h"
#include "uSignalQuality.h"

class TToneNoise {
  public:
    // The free lines a tone's noise is read on, as many as degrees of
    // freedom of the variance.
    static constexpr std::size_t LinesPerTone = 24;

    // For blocks of Plan: chooses each tone's free lines.
    explicit TToneNoise(const TPrecisePlan& Plan);

    // Per tone of the plan, the variance of the ratio V/(U − V) of one block.
    // Driven and Junction are the spectra of the block's inputs (as
    // BlockSpectrum gives them); U and V the tones as the reading took them
    // (ReadBlockBins' scale and sign) and JunctionFactor the factor the
    // reading applied to each junction tone (its tone correction; 1 without).
    // Empty when the spectra or tones are of another shape.
    std::vector<long double> RatioVariance(const TBlockSpectrum& Driven, const TBlockSpectrum& Junction,
                                           const std::vector<TComplex>& U, const std::vector<TComplex>& V,
                                           const std::vector<TComplex>& JunctionFactor) const;

  private:
    std::size_t FLength;
    std::vector<std::vector<std::size_t>> FLines;  // per tone, its free lines
};
