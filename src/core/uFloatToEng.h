// Engineering notation for the measured values, and a small integer helper.
#pragma once

#include <cstdint>
#include <string>

// X scaled into one of the ranges M, k, (none), m, µ, n, p and written with 3
// significant digits, followed by a blank and the prefix (just the blank when
// unscaled); the caller appends the unit. The micro sign is UTF-8 U+00B5. The
// decimal separator is always '.', whatever the C locale says.
std::string FloatToEng(long double X);

// The smaller of A and B.
std::int32_t MinInt(std::int32_t A, std::int32_t B);
