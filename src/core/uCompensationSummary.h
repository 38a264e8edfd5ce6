// The log lines that report a compensation step's result, and the short name
// of the compensation in use for the readings' files.
#pragma once

#include <string>
#include <vector>

#include "uFixtureCompensation.h"

// "Open: 31.2 pF, 2.1 MΩ at 1 kHz.": the stray capacitance fitted over the
// read bins (Im Yo = ωC) and the parallel resistance 1/Re(Yo) at the read bin
// nearest SpotHz; "no loss" in place of the resistance when Re(Yo) is not
// positive. Empty when the open step is not set or has no usable bin.
std::string OpenSummary(const TFixtureCompensation& Compensation, long double SpotHz = 1000);
// "Short: 41 mΩ + 26.3 nH.": the mean of Re(Zs) and the inductance fitted
// over the read bins (Im Zs = ωL). Empty when the step is not set.
std::string ShortSummary(const TFixtureCompensation& Compensation);
// "Load: 10 Ω, scale 1.0012, phase -0.031° at 1.38 kHz.": the entered value
// and the factor a·K at the read bin nearest SpotHz (its magnitude to 5
// digits, its phase to 0.001°). Empty when not set.
std::string LoadSummary(const TFixtureCompensation& Compensation, long double SpotHz = 1000);
// The summary of Step: one of the three above.
std::string StepSummary(const TFixtureCompensation& Compensation, TCompensationStep Step,
                        long double SpotHz = 1000);

// The compensation in use: the steps set ("open", "short", "load"), then
// "input <text>" when an input impedance is entered and no load step is;
// empty when nothing is.
std::vector<std::string> CompensationSteps(const TFixtureCompensation& Compensation);
// The same joined by '+' ("open+short+load"); "none" when nothing is.
std::string CompensationName(const std::vector<std::string>& Steps);
std::string CompensationName(const TFixtureCompensation& Compensation);
