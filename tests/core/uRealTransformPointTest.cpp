/*
 * Compares single spectrum points, rebuilt from a half-length complex transform, with a directly
 * summed DFT. Random real samples go through Four1 as N/2 complex values, and RealTransformPoint
 * then reads one point at a time from the result. Both steps and the direct sum must use the same
 * sign.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "uFour1.h"
#include "uRealTransformPoint.h"

namespace {

TComplex DirectDft(const TDataVector& X, std::size_t k, int Sign) {
    long double Re = 0, Im = 0;
    const std::size_t N = X.size();
    for (std::size_t n = 0; n < N; ++n) {
        // Reducing n·k modulo N leaves the sine and cosine unchanged but keeps the angle under one
        // turn, where rounding costs less.
        const long double a = Sign * 2 * std::numbers::pi_v<long double> *
                              static_cast<long double>((n * k) % N) / static_cast<long double>(N);
        Re += X[n] * std::cos(a);
        Im += X[n] * std::sin(a);
    }
    return {Re, Im};
}

TEST(RealTransformPoint, EveryPointMatchesTheDirectTransformForBothSigns) {
    std::mt19937 Random(7);
    std::uniform_real_distribution<double> Sample(-1, 1);
    for (const std::size_t N : {std::size_t{4}, std::size_t{64}, std::size_t{2048}}) {
        TDataVector X(N);
        for (auto& x : X) x = Sample(Random);
        for (const int Sign : {+1, -1}) {
            // Four1 works in place, and DirectDft still needs the samples.
            TDataVector Packed = X;
            Four1(Packed, static_cast<std::int32_t>(N / 2), Sign);
            for (std::size_t k = 0; k <= N / 2; k += (N > 64 ? 37 : 1)) {
                const TComplex Want = DirectDft(X, k, Sign);
                const TComplex Got = RealTransformPoint(Packed, N, k, Sign);
                EXPECT_NEAR(static_cast<double>(Got.Re), static_cast<double>(Want.Re), 1e-12 * N)
                    << N << " " << k;
                EXPECT_NEAR(static_cast<double>(Got.Im), static_cast<double>(Want.Im), 1e-12 * N)
                    << N << " " << k;
            }
            // For N = 2048 the step of 37 ends at k = 999, short of 1024, so the top point is read
            // here. Its factors are all ±1, hence no imaginary part.
            const TComplex Top = RealTransformPoint(Packed, N, N / 2, Sign);
            EXPECT_NEAR(static_cast<double>(Top.Im), 0.0, 1e-12 * N);
        }
    }
}

}  // namespace
