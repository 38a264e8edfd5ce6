// The calibration as one record: what it is valid for (the set-up), when it
// was made, the input channels' offsets and gains per attenuation step, the
// tone ratios of the measurement and of the sweep (with their variances) and
// the fixture compensation. The run control owns the one in use and gives
// its parts to the parts that apply them; the calibration file keeps such
// records.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "uCalibrIn.h"
#include "uComponentReading.h"

// What a calibration is valid for.
struct TCalibrationKey {
    std::string OutputDevice;
    std::string InputDevice;
    std::uint32_t Sampling = 0;   // Hz
    std::uint32_t Bits = 0;       // per sample
    long double RefResistor = 0;  // ohms, as the user entered it
    // The virtual bench's imperfections ("realistic", "realistic, fixture",
    // "ideal"); empty on a real sound card.
    std::string Bench;

    bool operator==(const TCalibrationKey& Other) const = default;
};

// The fixture compensation as measured (see TFixtureCompensation): the raw
// impedances of each step, empty when the step is not set.
struct TStoredCompensation {
    std::vector<TBinImpedance> Open, Short, Load;
    long double LoadOhms = 0;
    std::string InputImpedance;  // as entered ("10kohm||100pF"); empty when none

    bool operator==(const TStoredCompensation& Other) const = default;
};

struct TCalibration {
    TCalibrationKey Key;
    std::time_t Made = 0;                  // when the calibration ended
    std::vector<TChannelCalibr> Channels;  // TCalibrIn's tables, channel 0 first
    TToneRatios Tones;                     // empty when the tone stage did not run
    TToneRatios SweepTones;                // the sweep stage's, at Key.Sampling; empty when none
    TStoredCompensation Compensation;
};
