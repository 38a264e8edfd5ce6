// The channel calibration of an offline analysis, made from a recording of
// the calibration wiring (both inputs on the driven end) with the
// measurement stimulus playing: each channel's offset, the gain that gives
// channel 1 the amplitude of channel 0, and the tone ratios, as the live
// calibration makes them. The recording is read block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "uRecordingInput.h"

enum class TBridgedResult { Done, FileError, NoSignal };

// Calibrates from the recording at Path, which must be at Sampling, in
// blocks of BlockSize frames. Otherwise a sentence in Error, and FileError
// (unreadable, another rate) or NoSignal (a channel or a tone without
// signal, fewer than two blocks).
TBridgedResult CalibrateFromBridged(const std::string& Path, std::uint32_t Sampling, std::size_t BlockSize,
                                    TOfflineCalibration& Calibration, std::string& Error);
