// What the offset and amplitude stages of a calibration found, as one line
// each for the calibration guide: the offset (in full scale) and the gain of
// every channel at its current attenuation step.
#pragma once

#include <string>

class TCalibrIn;

// "channel 1 -0.000123, channel 2 0.000342"; "none" without a table.
std::string OffsetSummary(const TCalibrIn* Calibration);
// "channel 1 1, channel 2 0.9712".
std::string GainSummary(const TCalibrIn* Calibration);
