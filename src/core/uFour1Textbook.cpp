/*
 * Reorders the complex points into bit-reversed order, then combines them in butterfly stages
 * whose span doubles until it covers the whole array. The stages rely on that order, and both
 * passes work in place.
 */
#include <cmath>
#include <numbers>
#include <utility>

#include "uFour1.h"

// The routine as written, on the 1-based numbering d[1..2·NN] (d[k] is
// Data[k - 1]). Portable; the x86-64 Four1 gives exactly the same bits.
void Four1Textbook(TDataVector& Data, std::int32_t NN, std::int32_t ISign) {
    if (NN <= 0) return;
    auto d = [&Data](std::int64_t k) -> long double& { return Data[static_cast<std::size_t>(k - 1)]; };
    const std::int64_t n = 2 * static_cast<std::int64_t>(NN);
    std::int64_t j = 1;
    // j tracks the bit-reversed partner of i, and j > i swaps each pair once. For NN = 4, j runs
    // 1, 5, 3, 7 against i = 1, 3, 5, 7, so only the middle two points trade places.
    for (std::int64_t ii = 1; ii <= NN; ++ii) {
        const std::int64_t i = 2 * ii - 1;
        if (j > i) {
            std::swap(d(j), d(i));
            std::swap(d(j + 1), d(i + 1));
        }
        std::int64_t m = n / 2;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    std::int64_t mmax = 2;
    while (n > mmax) {
        const std::int64_t istep = 2 * mmax;
        const long double theta =
            2 * std::numbers::pi_v<long double> / static_cast<long double>(ISign * mmax);
        long double wtemp = std::sin(0.5L * theta);
        // Equals cos(theta) − 1 without the cancellation a direct subtraction suffers at small
        // angles.
        const long double wpr = -2.0L * wtemp * wtemp;
        const long double wpi = std::sin(theta);
        long double wr = 1;
        long double wi = 0;
        for (std::int64_t m = 1; m < mmax; m += 2) {
            for (std::int64_t i = m; i <= n; i += istep) {
                const std::int64_t jj = i + mmax;
                const long double tempr = wr * d(jj) - wi * d(jj + 1);
                const long double tempi = wr * d(jj + 1) + wi * d(jj);
                d(jj) = d(i) - tempr;
                d(jj + 1) = d(i + 1) - tempi;
                d(i) = d(i) + tempr;
                d(i + 1) = d(i + 1) + tempi;
            }
            // Keeps the old wr, which the wi update still needs after wr is overwritten.
            wtemp = wr;
            wr = wr * wpr - wi * wpi + wr;
            wi = wi * wpr + wtemp * wpi + wi;
        }
        mmax = istep;
    }
}
