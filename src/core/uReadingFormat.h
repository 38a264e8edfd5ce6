// The precise reading as one-line texts (the headline, the secondary values)
// for the log, the command-line program and the result label, built on the
// engineering notation of uReadingText. Locale-free; the micro sign is U+00B5.
#pragma once

#include <string>

#include "uComponentReading.h"
#include "uReadingText.h"

// Value in Unit with Digits significant digits (1 … 18), e.g.
// FormatReadingValue(0.00099999, "H", 5) = "999.99 µH", and
// FormatReadingValue(0.000999996, "H", 5) = "1.0000 mH". Non-finite values
// are "∞ Unit" or "? Unit".
std::string FormatReadingValue(long double Value, const std::string& Unit, int Digits = 5);

// Value with Decimals digits after the point ("0.9712"), locale-free.
std::string FormatFixed(long double Value, int Decimals);

// Value with Digits significant digits and no prefix ("12.513", "0.079915");
// "∞" and "?" for non-finite values.
std::string FormatSignificant(long double Value, int Digits);

// Q or D of a reactive model, as a bench meter shows it: five significant
// digits (Digits) between 1e-4 and 1e4, "> 10⁴" above (an infinite Q of a
// loss too small to see included) and "< 10⁻⁴" below.
std::string QualityFactorText(long double Value, int Digits = 5);

// "Q= 12.513", or "Q > 10⁴" for a bound.
std::string Labelled(const std::string& Symbol, const std::string& Value);

// The secondary value of a reactive model with its uncertainty:
// "Rs= 502.11 mΩ ± 0.20 mΩ", "Rs= 4 µΩ ± 18 µΩ", "ESR= …", "Rp= 42.687 kΩ ± 0.012 kΩ".
// An Rp whose conductance does not stand out of its uncertainty is a bound,
// "Rp > 12.3 MΩ". With ApproximateZero an Rs or ESR within two uncertainties
// of zero reads "Rs ≈ 0 ± 18 µΩ". Empty for R alone; without an uncertainty
// the value alone.
std::string SecondaryText(const TComponentReading& Reading, bool ApproximateZero = false);

// "Ls= 1.0000 mH" and the like.
std::string ReadingHeadline(const TComponentReading& Reading);
// "Rs= 502.11 mΩ ± 0.20 mΩ  Q= 12.513  D= 0.079915  |Z|= 6.2992 Ω ∠ 85.42° at 1 kHz  u= 0.004 %"
std::string ReadingDetails(const TComponentReading& Reading);
