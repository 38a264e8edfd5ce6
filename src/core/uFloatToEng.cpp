/*
 * Picks a prefix from the magnitude and formats the scaled value with its sign kept.
 */
#include "uFloatToEng.h"

#include <cmath>

#include "uGeneralFormat.h"

namespace {

constexpr int SignificantDigits = 3;

}  // namespace

std::string FloatToEng(long double X) {
    const long double a = std::fabs(X);
    if (a > 1000.0L && a > 1000000.0L) return FloatToGeneral(X * 1e-6L, SignificantDigits) + " M";
    // Strictly above, so exactly 1000 stays unscaled; 4700 is written as 4.7 with k.
    if (a > 1000.0L) return FloatToGeneral(X * 1e-3L, SignificantDigits) + " k";
    if (a >= 1.0L) return FloatToGeneral(X, SignificantDigits) + " ";
    if (a >= 0.001L) return FloatToGeneral(X * 1e3L, SignificantDigits) + " m";
    if (a >= 0.000001L) return FloatToGeneral(X * 1e6L, SignificantDigits) + " \u00B5";
    if (a >= 0.000000001L) return FloatToGeneral(X * 1e9L, SignificantDigits) + " n";
    // Everything below 1e-9 ends here, zero included, so zero carries the p prefix.
    return FloatToGeneral(X * 1e12L, SignificantDigits) + " p";
}

std::int32_t MinInt(std::int32_t A, std::int32_t B) { return B < A ? B : A; }
