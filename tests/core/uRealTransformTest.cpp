// The double-precision transforms held to a slow direct transform in long
// double: every read point within 1e-13 of the signal's norm, for random and
// periodic blocks, lengths that are powers of two and lengths that are not.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <initializer_list>
#include <numbers>
#include <thread>
#include <vector>

#include "uBlockTransform.h"
#include "uRandomSamples.h"
#include "uReadBins.h"
#include "uRealTransform.h"

namespace {

using TZ = std::complex<long double>;
constexpr long double Pi = std::numbers::pi_v<long double>;
// The error allowed at any point, relative to the signal's norm √(Σ x²): a
// double transform's rounding grows as about 1e-16·log2 N of it.
constexpr long double Tolerance = 1e-13L;

// X_k = Σ x_n·exp(Sign·2πi·n·k/N), the exponent reduced exactly modulo N,
// the N roots of unity taken from a table made in long double once per N.
TZ DirectPoint(const TDataVector& X, std::size_t k, int Sign) {
    thread_local std::vector<TZ> Roots;
    const std::size_t N = X.size();
    if (Roots.size() != N) {
        Roots.resize(N);
        for (std::size_t m = 0; m < N; ++m) Roots[m] = std::polar(1.0L, 2 * Pi * m / N);
    }
    TZ Sum = 0;
    for (std::size_t n = 0, m = 0; n < N; ++n, m = (m + k) % N) Sum += X[n] * Roots[m];
    return Sign < 0 ? std::conj(Sum) : Sum;
}

long double Norm(const TDataVector& X) {
    long double Sum = 0;
    for (const long double x : X) Sum += x * x;
    return std::sqrt(Sum);
}

// The measurement stimulus's ten tones (tone g at N·2^g/1023 cycles per
// block, most of them between bins) with a phase of their own each.
TDataVector PeriodicBlock(std::size_t N, long double Shift) {
    TDataVector X(N, 0);
    for (int g = 0; g < StimulusToneCount; ++g)
        for (std::size_t n = 0; n < N; ++n)
            X[n] += 0.09L * std::cos(2 * Pi * std::ldexp(static_cast<long double>(n), g) / 1023 + g + Shift);
    return X;
}

// The points checked: both ends, the read bins where they exist, and some
// three hundred spread over the rest.
std::vector<std::size_t> CheckedPoints(std::size_t N) {
    std::vector<std::size_t> Points = PreciseReadBins(static_cast<std::uint32_t>(N));
    Points.push_back(0);
    Points.push_back(N / 2);
    for (std::size_t k = 1; k < N / 2; k += std::max<std::size_t>(1, N / 600)) Points.push_back(k);
    return Points;
}

const std::size_t Lengths[] = {1, 2, 3, 16, 1023, 2048, 4096, 8192, 4410, 4800, 9600, 19200};

TEST(RealTransform, ForwardPointsMatchTheDirectTransformForRandomAndPeriodicBlocks) {
    for (const std::size_t N : Lengths) {
        TRealTransform Transform(N);
        ASSERT_EQ(Transform.Points(), N / 2 + 1);
        for (const TDataVector& X : {RandomSamples(N, static_cast<unsigned>(N)), PeriodicBlock(N, 0.3L)}) {
            Transform.Forward(X);
            const long double Allowed = Tolerance * Norm(X);
            for (const std::size_t k : CheckedPoints(N))
                for (const int Sign : {-1, +1}) {
                    const TZ Want = DirectPoint(X, k, Sign);
                    const TComplex Got = Transform.Point(k, Sign);
                    ASSERT_LE(std::abs(TZ(Got.Re, Got.Im) - Want), Allowed)
                        << "N " << N << ", point " << k << ", sign " << Sign;
                }
        }
    }
}

TEST(RealTransform, InverseGivesTheRealSignalOfAHalfSpectrum) {
    for (const std::size_t N : {std::size_t{2}, std::size_t{15}, std::size_t{2048}, std::size_t{4800}}) {
        TRealTransform Transform(N);
        const TDataVector Re = RandomSamples(Transform.Points(), 1),
                          Im = RandomSamples(Transform.Points(), 2);
        // The points with no imaginary part in a real signal's spectrum.
        const auto Real = [N](std::size_t k) { return k == 0 || 2 * k == N; };
        for (std::size_t k = 0; k < Transform.Points(); ++k)
            Transform.Spectrum()[k] = {static_cast<double>(Re[k]),
                                       Real(k) ? 0.0 : static_cast<double>(Im[k])};
        Transform.Inverse();
        long double Scale = 0;
        for (std::size_t k = 0; k < Transform.Points(); ++k) Scale += Re[k] * Re[k] + Im[k] * Im[k];
        const long double Allowed = Tolerance * std::sqrt(2 * Scale * N);
        for (std::size_t n = 0; n < N; n += std::max<std::size_t>(1, N / 300)) {
            // x_n = X_0 + 2·Σ Re(X_k·exp(2πi·n·k/N)) over 0 < k < N/2, + X_N/2·(−1)^n.
            long double Want = 0;
            for (std::size_t k = 0; k < Transform.Points(); ++k) {
                const TZ Term = TZ(Re[k], Real(k) ? 0 : Im[k]) * std::polar(1.0L, 2 * Pi * ((n * k) % N) / N);
                Want += (Real(k) ? 1 : 2) * Term.real();
            }
            ASSERT_LE(std::fabs(Transform.Signal()[n] - Want), Allowed) << "N " << N << ", sample " << n;
        }
        // Forward again: N times the spectrum.
        Transform.Forward();
        for (std::size_t k = 0; k < Transform.Points(); ++k)
            ASSERT_LE(std::abs(Transform.Spectrum()[k] / static_cast<double>(N) -
                               std::complex<double>(static_cast<double>(Re[k]),
                                                    Real(k) ? 0.0 : static_cast<double>(Im[k]))),
                      1e-13)
                << "N " << N << ", point " << k;
    }
}

TEST(RealTransform, CopiesKeepTheirOwnBuffersAndAMovedFromOneIsEmpty) {
    TRealTransform A(64);
    A.Forward(RandomSamples(64, 5));
    TRealTransform B = A;
    EXPECT_EQ(B.Spectrum()[3], A.Spectrum()[3]);
    B.Forward(RandomSamples(64, 6));
    EXPECT_NE(B.Spectrum()[3], A.Spectrum()[3]);
    const TZ Want = DirectPoint(RandomSamples(64, 5), 3, -1);
    EXPECT_LE(std::abs(TZ(A.Point(3, -1).Re, A.Point(3, -1).Im) - Want), 1e-13L * 64);

    TRealTransform C = std::move(A);
    EXPECT_EQ(C.Length(), 64u);
    EXPECT_EQ(A.Length(), 0u);  // the state a move leaves
    EXPECT_EQ(A.Points(), 0u);
    A.Forward();  // transforms nothing
    A = TRealTransform(8);
    A.Forward(TDataVector(8, 1));
    EXPECT_EQ(A.Point(0, -1).Re, 8);
}

TEST(RealTransform, InstancesOnSeveralThreadsPlanAndTransformAtOnce) {
    // Lengths no other test plans, so that the threads meet in the planner.
    const std::size_t Firsts[] = {3001, 3011, 3019, 3023};
    std::vector<long double> Worst(std::size(Firsts), 0);
    std::vector<std::thread> Threads;
    for (std::size_t t = 0; t < std::size(Firsts); ++t)
        Threads.emplace_back([&, t] {
            for (std::size_t N = Firsts[t]; N < Firsts[t] + 40; N += 4) {
                const TDataVector X = RandomSamples(N, static_cast<unsigned>(N));
                TRealTransform Transform(N);
                Transform.Forward(X);
                const TZ Want = DirectPoint(X, 17, -1);
                const TComplex Got = Transform.Point(17, -1);
                Worst[t] = std::max(Worst[t], std::abs(TZ(Got.Re, Got.Im) - Want) / Norm(X));
            }
        });
    for (std::thread& Thread : Threads) Thread.join();
    for (const long double W : Worst) EXPECT_LE(W, Tolerance);
}

TEST(BlockTransform, BothChannelsAtTheReadBinsWithFour1sSignAndTheBlockKept) {
    for (const std::size_t N : {std::size_t{2048}, std::size_t{8192}, std::size_t{4800}}) {
        const TDataMatrix Blocks[] = {{RandomSamples(N, 11), RandomSamples(N, 12)},
                                      {PeriodicBlock(N, 0), PeriodicBlock(N, 0.3L)}};
        for (const TDataMatrix& Block : Blocks) {
            const std::vector<std::size_t> Bins = CheckedPoints(N);
            const TDataMatrix Kept = Block;
            std::vector<TComplex> Channel[2];
            ReadBlockBins(Block, Bins, Channel[0], Channel[1]);
            EXPECT_EQ(Block, Kept);
            for (std::size_t c = 0; c < 2; ++c) {
                ASSERT_EQ(Channel[c].size(), Bins.size());
                for (std::size_t b = 0; b < Bins.size(); ++b) {
                    const TZ Want = DirectPoint(Block[c], Bins[b], +1);
                    ASSERT_LE(std::abs(TZ(Channel[c][b].Re, Channel[c][b].Im) - Want),
                              Tolerance * Norm(Block[c]))
                        << "N " << N << ", channel " << c << ", bin " << Bins[b];
                }
            }
        }
    }
}

}  // namespace
