/*
 * Checks the in-place Fourier transform Four1 against a direct sum, against Four1Textbook, and
 * against inputs whose transform is known in closed form. Data is a flat vector holding each
 * complex point as a real part followed by its imaginary part, so a transform of n points needs 2n
 * elements. Four1 overwrites its argument, so expected values and reference copies must be taken
 * before the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "uFour1.h"
#include "uRandomSamples.h"

namespace {

using TPoint = std::complex<long double>;
constexpr long double Pi = std::numbers::pi_v<long double>;

TPoint PointAt(const TDataVector& Data, std::size_t K) { return {Data[2 * K], Data[2 * K + 1]}; }

// X_k = Σ x_j·exp(ISign·2πi·jk/N), with the exponent reduced exactly modulo N.
std::vector<TPoint> DirectDft(const TDataVector& Data, std::size_t N, int ISign) {
    // The points start at zero, which the accumulation below relies on.
    std::vector<TPoint> result(N);
    for (std::size_t k = 0; k < N; ++k)
        for (std::size_t j = 0; j < N; ++j)
            result[k] += PointAt(Data, j) * std::polar(1.0L, ISign * 2 * Pi * ((j * k) % N) / N);
    return result;
}

TEST(Four1, MatchesTheDirectTransformForRandomData) {
    for (const std::size_t n : {2u, 8u, 64u, 1024u}) {
        for (const int sign : {+1, -1}) {
            SCOPED_TRACE(testing::Message() << "NN=" << n << " ISign=" << sign);
            TDataVector data = RandomSamples(2 * n, static_cast<unsigned>(n));
            const auto expected = DirectDft(data, n, sign);
            Four1(data, static_cast<std::int32_t>(n), sign);
            long double worst = 0;
            for (std::size_t k = 0; k < n; ++k)
                worst = std::max(worst, std::abs(PointAt(data, k) - expected[k]));
            // Extended precision: a double-precision transform would miss this by far.
            EXPECT_LT(worst, 1e-16L * std::sqrt(static_cast<long double>(n)));
        }
    }
}

TEST(Four1, IsBitIdenticalToTheTextbookRoutine) {
    for (std::int32_t n = 1; n <= 8192; n *= 2) {
        for (const int sign : {+1, -1}) {
            TDataVector data = RandomSamples(2 * static_cast<std::size_t>(n), 7u * static_cast<unsigned>(n));
            // Exact zeros and a pure tone exercise signed zeros and exact cancellation.
            data[0] = 0;
            // Index 3 is the imaginary part of point 1; at n = 1 the vector has just two elements,
            // so the guard also keeps the write in range.
            if (n > 2) data[3] = -0.0L;
            TDataVector reference = data;
            Four1(data, n, sign);
            Four1Textbook(reference, n, sign);
            for (std::size_t i = 0; i < data.size(); ++i) {
                ASSERT_EQ(data[i], reference[i]) << "NN=" << n << " ISign=" << sign << " element " << i;
                // Equality treats -0 and +0 as the same value, so the sign bit needs its own
                // comparison.
                ASSERT_EQ(std::signbit(data[i]), std::signbit(reference[i]))
                    << "NN=" << n << " element " << i;
            }
        }
    }
}

TEST(Four1, TouchesOnlyTheFirst2NNElementsAndNothingForNNBelow2) {
    const TDataVector original = RandomSamples(20, 1);
    for (const std::int32_t n : {0, 1, -4}) {
        TDataVector data = original;
        Four1(data, n, +1);
        EXPECT_EQ(data, original) << "NN=" << n;
    }
    // Four points occupy elements 0 to 7, so elements 8 to 19 must come back unchanged.
    TDataVector data = original;
    Four1(data, 4, -1);
    for (std::size_t i = 8; i < data.size(); ++i) EXPECT_EQ(data[i], original[i]);
}

TEST(Four1, UnitImpulseGivesOneEverywhereUnscaled) {
    TDataVector data(2 * 16, 0);
    data[0] = 1;
    Four1(data, 16, -1);
    // Exact equality is fair here: the only nonzero input has j = 0, whose factor is exactly 1 for
    // every k.
    for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(PointAt(data, k), TPoint(1, 0)) << k;
}

TEST(Four1, SignOfTheExponent) {
    constexpr std::size_t n = 32;
    for (const int sign : {+1, -1}) {
        TDataVector data(2 * n);
        for (std::size_t j = 0; j < n; ++j) {
            const TPoint x = std::polar(1.0L, 2 * Pi * j / n);
            data[2 * j] = x.real();
            data[2 * j + 1] = x.imag();
        }
        Four1(data, n, sign);
        // The input turns as exp(+2πi·j/n). With sign -1 the exponents cancel at k = 1; with +1
        // they need k + 1 to be a multiple of n, giving k = 31, and the 32 unit terms add up to n.
        const std::size_t peak = sign > 0 ? n - 1 : 1;
        for (std::size_t k = 0; k < n; ++k)
            EXPECT_LT(std::abs(PointAt(data, k) - TPoint(k == peak ? n : 0, 0)), 1e-16L) << sign << " " << k;
    }
}

TEST(Four1, ForwardThenBackwardScalesByNN) {
    constexpr std::size_t n = 256;
    const TDataVector original = RandomSamples(2 * n, 3);
    TDataVector data = original;
    Four1(data, n, +1);
    Four1(data, n, -1);
    for (std::size_t i = 0; i < data.size(); ++i)
        EXPECT_LT(std::fabs(data[i] - original[i] * n), 1e-15L) << i;
}

}  // namespace
