// A curve over a reference against the analytic ratio of the two networks,
// the reference on a grid of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "uCurveRatio.h"

namespace {

using TZ = std::complex<long double>;

std::vector<TSweepPoint> Curve(long double R, long double L, long double From, long double To,
                               long double Step) {
    std::vector<TSweepPoint> Points;
    for (long double Hz = From; Hz <= To; Hz *= Step) {
        const TZ Z(R, 2 * std::numbers::pi_v<long double> * Hz * L);
        Points.push_back({Hz, {Z.real(), Z.imag()}, 0.01L});
    }
    return Points;
}

}  // namespace

TEST(CurveRatio, IsTheRatioOfTheTwoImpedancesInsideTheReferencesBand) {
    // 5 Ω + 1 mH over 10 Ω + 0.5 mH known at 1/96 octave from 20 Hz to 10 kHz.
    const std::vector<TSweepPoint> Ratio = CurveRatio(Curve(5, 1e-3L, 10, 20000, std::exp2(1.0L / 12)),
                                                      Curve(10, 0.5e-3L, 20, 10000, std::exp2(1.0L / 96)));
    ASSERT_FALSE(Ratio.empty());
    EXPECT_GE(Ratio.front().Freq, 20);
    EXPECT_LE(Ratio.back().Freq, 10000);
    EXPECT_NEAR(static_cast<double>(Ratio.size()), 108, 1);  // 12 an octave over 9 octaves
    for (const TSweepPoint& P : Ratio) {
        const long double w = 2 * std::numbers::pi_v<long double> * P.Freq;
        const TZ Want = TZ(5, w * 1e-3L) / TZ(10, w * 0.5e-3L);
        EXPECT_LT(std::abs(TZ(P.Z.Re, P.Z.Im) - Want) / std::abs(Want), 1e-4L) << P.Freq;
        EXPECT_NEAR(P.U, 0.01L / std::abs(TZ(10, w * 0.5e-3L)), 1e-4L * P.U);
    }
    EXPECT_TRUE(CurveRatio(Ratio, {}).empty());  // no reference, no ratio
}
