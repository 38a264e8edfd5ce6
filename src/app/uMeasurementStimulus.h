// The measurement stimulus of each estimator mode, as the output plays it:
// the octave table of the described reading everywhere, and of the precise
// reading at the rates the precise table does not exist at; the precise
// table (uPreciseStimulus) for the precise reading elsewhere. Its period is
// the block the estimator and the tone calibration read.
#pragma once

#include <cstdint>

#include "uComponentReading.h"
#include "uDataTypes.h"

// Whether Mode measures on the precise table at Sampling.
bool PlaysPreciseTable(TEstimatorMode Mode, std::uint32_t Sampling);

// The samples of one period of the table Mode plays at Sampling: the block
// the estimator reads.
std::uint32_t MeasurementBlockLength(TEstimatorMode Mode, std::uint32_t Sampling);

// One period of the table Mode plays at Sampling, on Channels channels. The
// precise table has the octave table's peak, so that the two drive the
// circuit alike.
TDataMatrix MeasurementTable(std::uint32_t Sampling, std::uint16_t Channels,
                             TEstimatorMode Mode = TEstimatorMode::Described);
