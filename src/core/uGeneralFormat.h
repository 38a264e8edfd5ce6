// Numbers in the general number format, as the measured values, the mixer log
// and the settings file write them.
#pragma once

#include <string>

// X rounded to Digits significant digits (taken within 1..18), without
// trailing zeros or an unneeded decimal point. Fixed notation while the
// rounded value has at most Digits digits before the point and a magnitude of
// at least 0.00001 ("12.3", "0.00001"); scientific otherwise, as mantissa, 'E',
// and the exponent with a minus sign only when negative and no leading zeros
// ("1.5E-7", "1E3"). Zero, negative zero included, is "0"; non-finite values
// are "NAN", "INF" and "-INF". The decimal separator is always '.', whatever
// the C locale says.
//
// The rounding works on X's 18-digit decimal expansion with halves away from
// zero, so a value entered as 9.995 is written with 3 digits as "10" although
// its binary form lies just below 9.995.
std::string FloatToGeneral(long double X, int Digits);
