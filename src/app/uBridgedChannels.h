// The channels' offsets and gains from a recording of the calibration wiring
// (both inputs on the driven end, a stimulus playing), found as a live run
// finds them: each block through the calibrated input's offset stage (the
// block's mean) and its amplitude stage (each channel's level referred to
// channel 0), the blocks' results averaged. The amplitude stage compares the
// channels' mean positive and mean negative excursions, which scale with the
// channel's gain whatever the waveform both channels carry, so the recording
// need not hold the live calibration's own signal.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>

#include "uDataTypes.h"

class TCalibrIn;

class TBridgedChannels {
  public:
    TBridgedChannels();
    ~TBridgedChannels();
    TBridgedChannels(const TBridgedChannels&) = delete;
    TBridgedChannels& operator=(const TBridgedChannels&) = delete;

    // One block of the recording (channels 0 and 1).
    void Add(const TDataMatrix& Block);

    // The channel that had no signal in a block (the first such), if any.
    std::optional<std::size_t> Silent() const { return FSilent; }
    // The blocks' mean offsets and gains (channel 0's gain 1); zeros and
    // ones before the first block.
    std::array<long double, 2> Offset() const;
    std::array<long double, 2> Gain() const;

  private:
    std::unique_ptr<TCalibrIn> FInput;
    std::array<long double, 2> FOffsetSum{0, 0};
    std::array<long double, 2> FGainSum{0, 0};
    std::size_t FBlocks = 0;
    std::optional<std::size_t> FSilent;
};
