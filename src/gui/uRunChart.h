// What the ten-tone chart shows of a run: its axes and curve names for the
// calibration's blocks or the measurement's points, a calibration block,
// and a reading's points, fit and tones left out.
#pragma once

#include <cstdint>

#include "uChart.h"
#include "uDataTypes.h"
#include "uReadingRecord.h"
#include "uRunState.h"

// Calibrating: time in ms on a linear axis, the two channels. Measuring or
// compensating: frequency on a logarithmic axis. Idle leaves the chart as
// it is.
void ShowChartFor(TChart& Chart, TRunActivity Activity);
// The first 10 ms of an uncorrected calibration block captured at Sampling
// Hz, never its last sample: channel 0 as Series1, channel 1 as Series2,
// against time in ms.
void ShowCalibrationBlock(TChart& Chart, const TDataMatrix& Block, std::uint32_t Sampling);
void ShowReadingPoints(TChart& Chart, const TReadingRecord& Reading);
