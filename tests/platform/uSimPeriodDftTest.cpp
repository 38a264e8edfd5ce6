/*
 * Checks a fast in-place Fourier transform against a direct sum over the definition, and its
 * inverse against the original input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "uSimPeriodDft.h"

using namespace platform::sim;

namespace {

TSpectrum SlowDft(const TSpectrum& X) {
    const std::size_t N = X.size();
    TSpectrum Result(N);
    for (std::size_t K = 0; K < N; ++K)
        for (std::size_t I = 0; I < N; ++I) {
            // Whole turns are dropped before the angle is formed, which keeps it small and exact:
            // for N = 1024 and K = I = 1023 the product 1046529 becomes 1.
            const long double Angle = -2 * std::numbers::pi_v<long double> * ((K * I) % N) / N;
            Result[K] += X[I] * std::complex<long double>(std::cos(Angle), std::sin(Angle));
        }
    return Result;
}

}  // namespace

TEST(SimPeriodDft, MatchesTheDefinitionForLengthsOfAnyFactorsAndInvertsIt) {
    // 106 is 2 * 53, so a large prime factor is covered besides powers of two.
    for (std::size_t N : {1u, 2u, 7u, 12u, 96u, 106u, 210u, 1024u}) {
        TSpectrum X(N);
        for (std::size_t I = 0; I < N; ++I) X[I] = {std::sin(0.37L * I * I), std::cos(1.3L * I)};
        TSpectrum Fast = X;
        Dft(Fast, false);
        const TSpectrum Slow = SlowDft(X);
        for (std::size_t K = 0; K < N; ++K)
            ASSERT_LT(static_cast<double>(std::abs(Fast[K] - Slow[K])), 1e-12 * static_cast<double>(N)) << N;
        // The inverse must include the division by N, as the result is compared with X unscaled.
        Dft(Fast, true);
        for (std::size_t I = 0; I < N; ++I)
            ASSERT_LT(static_cast<double>(std::abs(Fast[I] - X[I])), 1e-15) << N;
    }
}
