// The parameters of the part at the test frequency, from the one impedance
// point there (the record's spot), beside the equivalent circuit fitted over
// the band: what a bench meter shows at its test frequency. A resonance or a
// frequency-dependent loss makes the two differ; the reading then says both.
#pragma once

#include <optional>
#include <string>

#include "uComponentReading.h"
#include "uReadingRecord.h"

struct TSpotParameters {
    long double Freq = 0;  // Hz, the spot's
    // Series form Z = Rs + jXs and parallel form Y = Gp + jBp.
    long double Rs = 0, Xs = 0;  // ohms
    long double Gp = 0, Bp = 0;  // siemens
    // Ls = Xs/ω and Cs = −1/(ωXs); Lp = −1/(ωBp) and Cp = Bp/ω; Rp = 1/Gp.
    // The form that does not suit the part (Cs of an inductor) is negative.
    long double Ls = 0, Cs = 0, Lp = 0, Cp = 0, Rp = 0;
    // Q = |Xs|/Rs and D = Rs/|Xs| (the same in both forms).
    long double Q = 0, D = 0;
    long double ZAbs = 0, ThetaDeg = 0;
    // Relative standard uncertainty of the reactive values (Ls, Cs, Lp, Cp)
    // from the point's own scatter; 0 when the point carries none.
    long double UReactiveRel = 0;
    // The same for Rs.
    long double UResistiveRel = 0;
};

TSpotParameters SpotParameters(const TSpotImpedance& Spot);

// The value of the fitted model's kind at the spot (Ls for Rs+Ls, Cp for
// Rp||Cp, Rs for R alone) and its relative standard uncertainty.
struct TSpotMainValue {
    long double Value = 0;
    long double URel = 0;
};
TSpotMainValue SpotMainValue(const TComponentReading& Reading);

// Coverage factor for the comparison of the spot's value with the model's:
// the two differ when they are further apart than this many combined
// standard uncertainties. At two, one reading in twenty of a part that
// follows its model would say both; at three, about one in four hundred.
inline constexpr long double SpotCoverage = 3;

// Whether the value at the spot and the model's differ by more than their
// uncertainty.
bool SpotDiffersFromModel(const TComponentReading& Reading);

// "1 kHz", "120 Hz", "12.5 kHz": a frequency with at most four significant
// digits and no trailing zeros.
std::string CompactFrequencyText(long double Freq);

// When the spot's value and the model's differ: "Ls= 1.0021 mH at 1 kHz;
// over 100 Hz…20 kHz: Rs+Ls", the band that of the record's points. None when
// they agree or the record has no whole reading.
std::optional<std::string> SpotAndModelText(const TReadingRecord& Record);
