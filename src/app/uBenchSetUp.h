// The virtual bench set up for a run as a front end's options describe it:
// the part, the reference resistor, the imperfections (none on the ideal
// bench) with the right input's lag and the signal flaws, the fixture and
// the inputs' roles.
#pragma once

#include <optional>
#include <string>

#include "uBenchFlaws.h"

class TSoundCards;

struct TBenchSetUp {
    std::string Component;
    double Resistor = 10;
    bool Ideal = false;
    std::optional<double> SkewMicroseconds;  // none: the bench's own
    bool Fixture = false;
    TBenchFlaws Flaws;
    bool Swap = false;
};

// Sets the cards' bench up; false with the part's fault in Error when the
// component cannot be read (the bench left as it was).
bool SetUpBench(TSoundCards& Cards, const TBenchSetUp& SetUp, std::string& Error);

// The bench as the calibration key describes it: its imperfections
// (BenchImperfections) and its flaws (BenchFlawsText).
std::string BenchSetUpText(const TBenchSetUp& SetUp);
