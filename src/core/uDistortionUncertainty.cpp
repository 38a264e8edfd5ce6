#include "uDistortionUncertainty.h"

#include <algorithm>
#include <cmath>

namespace {

// What Decibels gives for nothing above the noise.
constexpr double NothingDbc = -200;

}  // namespace

long double DistortionRatioError(const TSignalQuality& Quality) {
    const double Worse = std::max(Quality.DistortionDbc[0], Quality.DistortionDbc[1]);
    if (!(Worse > NothingDbc)) return 0;
    return std::sqrt(1.5L) * std::pow(10.0L, static_cast<long double>(Worse) / 20);
}

void CoverDistortion(TComponentReading& Reading, const TSignalQuality& Quality, long double RefResistor) {
    const long double Ratio = DistortionRatioError(Quality);
    const long double Z = Reading.Spot.ZAbs;
    if (!(Ratio > 0) || !(Z > 0) || !(RefResistor > 0)) return;
    // |Zx + R| from the spot's parts: the resistor adds to the real part.
    const long double Moved = Ratio * std::hypot(Reading.Spot.Re + RefResistor, Reading.Spot.Im);
    Reading.URel = std::hypot(Reading.URel, Moved / Z);
    if (std::isfinite(Reading.UR)) Reading.UR = std::hypot(Reading.UR, Moved);
}
