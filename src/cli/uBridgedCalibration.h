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

#include "uCalibrIn.h"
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

// Sets Input up as the input chain's calibrated input of an offline
// analysis: channels 0 and 1 at attenuation step 0 with Calibration's offsets
// and gains (uncorrected without one). Its processors then get every block
// corrected as a live run's are.
void SetUpCalibratedInput(TCalibrIn& Input, const std::optional<TOfflineCalibration>& Calibration);
