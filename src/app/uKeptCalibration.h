// A calibration taken from the running chain for the calibration file, and
// a kept one put back into it.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "uCalibrIn.h"
#include "uCalibrationStore.h"
#include "uFixtureCompensation.h"
#include "uSweepEstimator.h"

// The virtual bench's imperfections as the calibration key names them:
// "ideal" (an ideal bench has no fixture whatever its switch), "realistic"
// or "realistic, fixture", with the right input's lag when it was set to
// another than the bench's own ("realistic, skew 1000 µs, fixture").
std::string BenchImperfections(bool Ideal, bool Fixture,
                               std::optional<double> SkewMicroseconds = std::nullopt);

// The entry for Key made at Made from the input chain's offsets and gains,
// the tone ratios (none when the tone stage did not run), the fixture
// compensation and the sweep calibration (left out when it is of another
// rate than Key's or a variance is not known).
TCalibration MakeCalibration(const TCalibrationKey& Key, std::time_t Made, const TCalibrIn& CalibrIn,
                             const std::optional<TToneRatios>& Tones,
                             const TFixtureCompensation& Compensation,
                             const std::optional<TSweepCalibration>& Sweep);

// Puts Entry back: the offsets and gains into CalibrIn, its tone ratios into
// Tones, its steps into Compensation, its sweep ratios into Sweep. False, with a sentence in Error and
// nothing changed, when its tables do not fit CalibrIn's channels and steps;
// an input impedance that cannot be read again is left out (Error says so,
// the rest applies, true).
bool ApplyCalibration(const TCalibration& Entry, TCalibrIn& CalibrIn, std::optional<TToneRatios>& Tones,
                      TFixtureCompensation& Compensation, std::optional<TSweepCalibration>& Sweep,
                      std::string& Error);
