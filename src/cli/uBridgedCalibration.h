// The channel calibration of an offline analysis, made from a recording of
// the calibration wiring (both inputs on the driven end) with the
// measurement stimulus playing: each channel's offset, the gain that gives
// channel 1 the amplitude of channel 0, and the tone ratios, as the live
// calibration makes them. The recording is read block by block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "uComponentReading.h"
#include "uDataTypes.h"

struct TOfflineCalibration {
    std::array<long double, 2> Offset{0, 0};
    std::array<long double, 2> Gain{1, 1};
    std::optional<TToneRatios> Tones;  // of the calibrated channels
};

enum class TBridgedResult { Done, FileError, NoSignal };

// Calibrates from the recording at Path, which must be at Sampling, in
// blocks of BlockSize frames. Otherwise a sentence in Error, and FileError
// (unreadable, another rate) or NoSignal (a channel or a tone without
// signal, fewer than two blocks).
TBridgedResult CalibrateFromBridged(const std::string& Path, std::uint32_t Sampling, std::size_t BlockSize,
                                    TOfflineCalibration& Calibration, std::string& Error);

// Removes the offsets and applies the gains to channels 0 and 1 of Block.
void ApplyChannelCalibration(const TOfflineCalibration& Calibration, TDataMatrix& Block);
