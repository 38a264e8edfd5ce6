// The channel calibration of an offline analysis, made from a recording of
// the calibration wiring (both inputs on the driven end) with the
// measurement stimulus playing: each channel's offset, the gain that gives
// channel 1 the amplitude of channel 0, and the tone ratios, as the live
// calibration makes them.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "uComponentReading.h"
#include "uDataTypes.h"

struct TRecording;

struct TOfflineCalibration {
    std::array<long double, 2> Offset{0, 0};
    std::array<long double, 2> Gain{1, 1};
    std::optional<TToneRatios> Tones;
};

// Calibrates from Bridged in blocks of BlockSize frames. False with a
// sentence in Error when a channel has no signal or the tones cannot be
// read.
bool CalibrateFromBridged(const TRecording& Bridged, std::size_t BlockSize, TOfflineCalibration& Calibration,
                          std::string& Error);

// Removes the offsets and applies the gains to channels 0 and 1 of Block.
void ApplyChannelCalibration(const TOfflineCalibration& Calibration, TDataMatrix& Block);
