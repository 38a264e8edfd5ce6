// The precise stimulus as a test's own bench captures it, made here and not
// by the code under test: each tone summed as a cosine at its frequency on
// the capture's clock, through a transfer per tone, and the spectra of blocks
// by a slow direct transform.
#pragma once

#include <complex>
#include <functional>
#include <numbers>
#include <vector>

#include "uPreciseStimulus.h"

namespace drifted {

using TZ = std::complex<long double>;
constexpr long double Pi = std::numbers::pi_v<long double>;

// Samples First … First + Count − 1 of the plan's tones, each of amplitude
// Amplitude through H(Hz), captured on a clock Ppm fast against the table's.
inline std::vector<long double> Capture(
    const TPrecisePlan& P, long double Amplitude, double Ppm, std::size_t First, std::size_t Count,
    const std::function<TZ(long double)>& H = [](long double) { return TZ(1); }) {
    std::vector<long double> x(Count, 0);
    const long double Ratio = 1 / (1 + static_cast<long double>(Ppm) * 1e-6L);
    for (std::size_t i = 0; i < P.Bins.size(); ++i) {
        const TZ Gain = Amplitude * H(P.Frequency(i));
        const long double Omega =
            2 * Pi * static_cast<long double>(P.Bins[i]) * Ratio / static_cast<long double>(P.Length);
        for (std::size_t n = 0; n < Count; ++n)
            x[n] += std::abs(Gain) *
                    std::cos(Omega * static_cast<long double>(First + n) + P.Phases[i] + std::arg(Gain));
    }
    return x;
}

// Rounded to the 16-bit step.
inline void Quantise(std::vector<long double>& x) {
    for (long double& v : x) v = std::nearbyint(v * 32767.5L) / 32767.5L;
}

// Bins 0 … N/2 of x, X_k = (2/N)·Σ x_n·e^(−2πikn/N), straight from the sum.
inline std::vector<TZ> Spectrum(const std::vector<long double>& x) {
    const std::size_t N = x.size();
    std::vector<double> Cos(N), Sin(N);
    for (std::size_t m = 0; m < N; ++m) {
        Cos[m] = std::cos(2 * std::numbers::pi * static_cast<double>(m) / static_cast<double>(N));
        Sin[m] = std::sin(2 * std::numbers::pi * static_cast<double>(m) / static_cast<double>(N));
    }
    std::vector<TZ> X(N / 2 + 1);
    for (std::size_t k = 0; k <= N / 2; ++k) {
        double Re = 0, Im = 0;
        std::size_t m = 0;
        for (std::size_t n = 0; n < N; ++n) {
            Re += static_cast<double>(x[n]) * Cos[m];
            Im -= static_cast<double>(x[n]) * Sin[m];
            m += k;
            if (m >= N) m -= N;
        }
        X[k] = TZ(Re, Im) * (2.0L / static_cast<long double>(N));
    }
    return X;
}

}  // namespace drifted
