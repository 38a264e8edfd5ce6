// How clean the signal of an estimator's window is, where the window's
// blocks are periods of the precise table: each block's spectrum of both
// inputs goes with its samples to a TSignalQualityMeter, whose figures the
// window's reading carries.
#pragma once

#include <cstdint>
#include <optional>

#include "uDataTypes.h"
#include "uRealTransform.h"
#include "uSignalQuality.h"

// Bins 0 … N/2 of Samples (N of them), scaled as TBlockSpectrum is.
TBlockSpectrum BlockSpectrum(TRealTransform& Transform, const TDataVector& Samples);

// Adds to the clock's warning how the window's reading took the offset:
// ", corrected" when its tones were read at their drifted frequencies, ",
// beyond the ±500 ppm the reading corrects" when it is too large, ", not
// yet corrected" for the first window that sees it.
void SayClockCorrection(TSignalQuality& Quality, bool Corrected);

class TWindowQuality {
  public:
    // A new window of BlockSize-sample blocks at Sampling; measured only
    // when such a block is a period of the precise table.
    void Start(std::uint32_t Sampling, std::uint32_t BlockSize);
    // The next block of the window (left as it is).
    void Add(const TDataMatrix& Block);
    // The window's figures; none for blocks of another table, or before a
    // block.
    std::optional<TSignalQuality> Result() const;
    // The blocks measured since Start.
    std::size_t Blocks() const;

  private:
    std::optional<TSignalQualityMeter> FMeter;
    std::uint32_t FSampling = 0, FBlockSize = 0;  // of the meter's table
    TRealTransform FTransform;
};
