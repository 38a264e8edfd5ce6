// The measurement multi-sine as the playback device builds it, without a
// device: for writing it to a file and for the block length of an offline
// analysis.
#pragma once

#include <cstdint>
#include <vector>

#include "uDataTypes.h"

// One period of the table the output plays at Sampling, on Channels
// channels; its length is the block length of a measurement at that rate.
TDataMatrix MeasurementTable(std::uint32_t Sampling, std::uint16_t Channels);

// One period of the table as the output plays it in 16 bits, interleaved;
// the output repeats it from its first sample.
std::vector<std::int16_t> PlayedPeriod16(const TDataMatrix& Table);
