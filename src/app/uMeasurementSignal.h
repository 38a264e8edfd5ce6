// The measurement stimulus as the playback device plays it, without a
// device: for writing it to a file (its table, MeasurementTable, is the run
// control's).
#pragma once

#include <cstdint>
#include <vector>

#include "uDataTypes.h"
#include "uMeasurementStimulus.h"

// One period of the table as the output plays it in 16 bits, interleaved;
// the output repeats it from its first sample.
std::vector<std::int16_t> PlayedPeriod16(const TDataMatrix& Table);
