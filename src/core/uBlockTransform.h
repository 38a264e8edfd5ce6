// The two channels' true spectra at the read bins of one block: both
// channels transformed in place, then read by RealTransformPoint.
#pragma once

#include <cstddef>
#include <vector>

#include "uDataTypes.h"

// True when Block has two channels of equal length, a power of two of at
// least 2048 samples: the blocks the estimator and the tone calibration read.
bool IsMeasurableBlock(const TDataMatrix& Block);

// Transforms channels 0 and 1 of Block in place (Four1, sign +1) and returns
// each channel's spectrum at every bin of Bins, channel 0 first.
void ReadBlockBins(TDataMatrix& Block, const std::vector<std::size_t>& Bins, std::vector<TComplex>& Channel0,
                   std::vector<TComplex>& Channel1);
