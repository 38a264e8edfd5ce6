// The equivalent circuit of a component from its impedance at the read bins:
// weighted least squares of R alone, Rs + Ls, Rs + Cs (in Z), Rp || Cp and
// Rp || Lp (in Y = 1/Z), each linear in its two parameters. The model with the
// smallest weighted residual wins; a reactance that does not stand out of the
// noise gives R alone, and series is preferred to parallel unless parallel
// fits clearly better.
#pragma once

#include <optional>
#include <vector>

#include "uComponentReading.h"
#include "uDataTypes.h"

struct TFitSample {
    long double Freq = 0;      // Hz, > 0
    TComplex Z;                // ohms
    long double Variance = 0;  // variance of Z (both parts together), ohms²
};

// Relative floor of a point's standard deviation: points measured with no
// visible scatter weigh as 1/|Z|².
inline constexpr long double FitRelativeFloor = 1e-7L;
// A reactance counts when its parameter exceeds this many standard
// deviations and the model's phase somewhere exceeds MinReactivePhase.
inline constexpr long double FitSignificance = 3;
inline constexpr long double MinReactivePhase = 1e-4L;  // radians

// The reading of the best model among those Choice allows, with Q and D of
// the model and the measured impedance at the sample nearest SpotFreq (on a
// log scale); nullopt without a usable sample.
std::optional<TComponentReading> FitComponent(const std::vector<TFitSample>& Samples, TModelChoice Choice,
                                              long double SpotFreq);

// The model's reactance (Im Z) at Freq, for the chart's fit curve.
long double ModelReactance(const TComponentReading& Reading, long double Freq);
