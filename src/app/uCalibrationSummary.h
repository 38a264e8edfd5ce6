// What the offset and amplitude stages of a calibration found, as one line
// each for the log: the offset (in full scale) and the gain of every channel
// at its current attenuation step; and the amplitude stage's gains as the
// window's guide says them, the right input's against the left's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TCalibrIn;

// "channel 1 -0.000123, channel 2 0.000342"; "none" without a table.
std::string OffsetSummary(const TCalibrIn* Calibration);
// "channel 1 1, channel 2 0.9712".
std::string GainSummary(const TCalibrIn* Calibration);

// An input channel's gain at the attenuation step it is on.
struct TInputGain {
    std::int32_t Step = 0;
    long double Gain = 1;
};
// Channel 0 first; the channels without a table entry at their step are
// left out.
std::vector<TInputGain> InputGains(const TCalibrIn* Calibration);
// "Gain of the right input: 1.031 at input step 4": the right input's gain
// over the left's, each beyond its step's nominal 2^s ("at input steps 4
// and 0" when the steps differ); empty unless both inputs have a gain, the
// left's above 0.
std::string RightInputGainText(const std::vector<TInputGain>& Gains);
