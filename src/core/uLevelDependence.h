// How the main value of a part changes with the test level: "L falls 2.4 %
// from 0.1 V to 1.0 V" (a core saturating), the change taken from the lowest
// level's reading to the highest's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "uReadingRecord.h"

// The main value read at one test level.
struct TLevelValue {
    double Volts = 0;  // rms across the part
    double Value = 0;  // the main value there (henries, farads, ohms)
};

// A reading's main value at its level, and the letter naming it ("L", "C",
// "R"): the whole reading's when precise, else the L or C of the described
// one; none without a level or a main value.
struct TLevelReading {
    std::string Letter;
    TLevelValue At;
};
std::optional<TLevelReading> LevelReading(const TReadingRecord& Reading);

// Symbol ("L", "C", "R") and the values at two or more levels: "L falls 2.4
// % from 0.1 V to 1.0 V", "C rises 0.3 % …", and "L stays within 0.05 % …"
// for a change smaller than that; none for fewer than two levels or a value
// that is not finite or 0.
std::optional<std::string> LevelDependenceText(const std::string& Symbol, std::vector<TLevelValue> Values);

// A level as the sentence names it: at least one decimal, and as many as the
// first significant digit needs ("0.1", "1.0", "0.05").
std::string LevelVoltsText(double Volts);
