// Texts of a whole component reading (TComponentReading) for the window:
// the names of the equivalent circuits and their values, and a value with
// its uncertainty in engineering notation. Locale-free ('.' always).
#pragma once

#include <string>

#include "uComponentReading.h"

// A value with an SI prefix and its uncertainty at the same prefix and the
// same last digit: "1.0001" "m" "0.0002".
struct TValueText {
    std::string Mantissa;     // "-1.0001"
    std::string Prefix;       // "k", "", "m", "µ" (UTF-8), ...
    std::string Uncertainty;  // "0.0002"; empty when none was given
    int Exponent = 0;         // the prefix's power of ten: -3 for "m"
};

// Value in engineering notation with Digits significant digits (1 .. 15),
// rounded before the prefix is chosen, so a mantissa never reads 1000
// (999.996 µ at 5 digits is "1.0000 m"). Zero is "0". Prefixes f .. T; beyond them the
// mantissa grows. Zero and non-finite values have no prefix ("0", "inf").
TValueText FormatEngineering(long double Value, int Digits);

// Value with its standard uncertainty Value·URel: the digits end where the
// uncertainty has its second significant digit, at least 3 and at most 7
// significant digits; 5 digits when URel is 0 or not finite.
TValueText FormatWithUncertainty(long double Value, long double URel);

// Value and its standard uncertainty (ohms, henries, …; Uncertainty > 0 and
// finite) rounded to the uncertainty: both at the prefix of the larger of
// the two, the last digit the uncertainty's second significant one
// ("4" "µ" "18" for 4.1e-6 ± 18e-6; "502.11" "m" "0.20").
TValueText FormatToUncertainty(long double Value, long double Uncertainty);

// "R", "Rs+Ls", "Rs+Cs", "Rp||Cp", "Rp||Lp".
std::string CircuitModelName(TCircuitModel Model);
// The main value's symbol and unit: "Rx" "Ω", "Ls" "H", "Cs" "F", "Cp" "F", "Lp" "H".
std::string MainSymbol(TCircuitModel Model);
std::string MainUnit(TCircuitModel Model);
// The main value of Reading: R, L or C as the model says.
long double MainValue(const TComponentReading& Reading);
// The secondary value's symbol: "ESR" for Rs+Cs, "Rs" for Rs+Ls, "Rp" for the
// parallel models; empty for R alone.
std::string SecondarySymbol(TCircuitModel Model);
