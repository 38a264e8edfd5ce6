// The fixture compensation to and from its record in the calibration file,
// and the junction input's impedance read from the text the user enters.
#pragma once

#include <optional>
#include <string>

#include "uCalibrationStore.h"
#include "uFixtureCompensation.h"

// An impedance in the component notation ("10kohm||100pF", "1Mohm"; see
// TSimComponent); nullopt with a sentence in Error when it cannot be read.
std::optional<TInputImpedance> ParseInputImpedance(const std::string& Text, std::string& Error);

TStoredCompensation StoreCompensation(const TFixtureCompensation& Compensation);
// Replaces every step of Compensation (the reference resistor stays). False,
// with Error, when the input impedance text cannot be read again; the steps
// are restored and the input impedance is then left out.
bool RestoreCompensation(const TStoredCompensation& Stored, TFixtureCompensation& Compensation,
                         std::string& Error);
