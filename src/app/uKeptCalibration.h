// A calibration taken from the running chain for the calibration file, and
// a kept one put back into it.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "uCalibrIn.h"
#include "uCalibrationStore.h"
#include "uFixtureCompensation.h"

// The virtual bench's imperfections as the calibration key names them:
// "ideal" (an ideal bench has no fixture whatever its switch), "realistic"
// or "realistic, fixture".
std::string BenchImperfections(bool Ideal, bool Fixture);

// The entry for Key made at Made from the input chain's offsets and gains,
// the tone ratios (none when the tone stage did not run) and the fixture
// compensation.
TCalibration MakeCalibration(const TCalibrationKey& Key, std::time_t Made, const TCalibrIn& CalibrIn,
                             const std::optional<TToneRatios>& Tones,
                             const TFixtureCompensation& Compensation);

// Puts Entry back: the offsets and gains into CalibrIn, its tone ratios into
// Tones, its steps into Compensation. False, with a sentence in Error and
// nothing changed, when its tables do not fit CalibrIn's channels and steps;
// an input impedance that cannot be read again is left out (Error says so,
// the rest applies, true).
bool ApplyCalibration(const TCalibration& Entry, TCalibrIn& CalibrIn, std::optional<TToneRatios>& Tones,
                      TFixtureCompensation& Compensation, std::string& Error);
