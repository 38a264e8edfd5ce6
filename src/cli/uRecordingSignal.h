// Whether a 2-channel recording carries what a measurement needs: a signal
// on each channel, and channels that differ (a recording of bridged
// terminals, or one channel copied to both, measures nothing). Fed block by
// block as the recording is read.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "uDataTypes.h"

class TRecordingSignal {
  public:
    // A channel whose swing (highest minus lowest sample) stays below this
    // carries no usable signal: 66 dB below full scale, a few steps of 16
    // bits, less than one of 8 bits.
    static constexpr long double MinSwing = 0.001L;

    void Add(const TDataMatrix& Block);

    // The fault, as a sentence for the program's message; nullopt when the
    // recording carries what a measurement needs. Swap: the inputs' roles
    // exchanged (the right channel picks up the driven end of Zx).
    std::optional<std::string> Fault(bool Swap) const;

  private:
    std::array<long double, 2> FLowest{}, FHighest{};
    bool FAny = false;
    bool FEqual = true;
};
