// The two channels' true spectra at the read bins of one block, by the
// transform of a real signal in double precision (uRealTransform).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "uDataTypes.h"

// True when Block has two channels of equal length, a power of two of at
// least 2048 samples (a period of the octave table) or one period of the
// precise table at Sampling: the blocks the estimator and the tone
// calibration read.
bool IsMeasurableBlock(const TDataMatrix& Block, std::uint32_t Sampling);

// Returns the spectrum of channels 0 and 1 of Block (of any common length N)
// at every bin of Bins (each in 0 … N/2), channel 0 first, with the exponent
// sign +1 of Four1: X_k = Σ x_n·exp(+2πi·n·k/N). Block is left as it is.
// The transform works in buffers of the calling thread's own, so calls from
// several threads at once are safe.
void ReadBlockBins(const TDataMatrix& Block, const std::vector<std::size_t>& Bins,
                   std::vector<TComplex>& Channel0, std::vector<TComplex>& Channel1);
