// The measurement stimulus through an ideal divider R/(R + Zx). The output
// plays the table in an endless loop, so in the steady state the divider's
// output is periodic with the table length: its exact response is the
// table's DFT multiplied bin by bin by the transfer function, transformed
// back.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include "uDataTypes.h"
#include "uStimulus.h"

namespace divider {

using Complex = std::complex<long double>;
inline constexpr long double Pi = std::numbers::pi_v<long double>;

// The measurement table as the output device builds it.
inline TDataVector MeasurementTable(std::uint32_t Sampling) {
    TDataMatrix Signal;
    std::int32_t BufferLength = 0;
    TLogSource Log;
    MultiSin({false, 1, Sampling, Signal, BufferLength, Log, [] {}}, 9, 1, 1024);
    return Signal.at(0);
}

// One period of a real periodic signal and its spectrum at 0 .. N/2.
class PeriodicDivider {
  public:
    PeriodicDivider(const TDataVector& Input, std::uint32_t Sampling)
        : N(Input.size()), Sampling(Sampling), Twiddle(N), Spectrum(N / 2 + 1) {
        for (std::size_t k = 0; k < N; ++k) Twiddle[k] = std::polar(1.0L, 2 * Pi * k / N);
        for (std::size_t m = 0; m <= N / 2; ++m) {
            Complex Sum = 0;
            for (std::size_t n = 0; n < N; ++n) Sum += Input[n] * std::conj(Twiddle[(m * n) % N]);
            Spectrum[m] = Sum;
        }
    }

    // Every harmonic of the period times H(f), H(0) and H(rate/2) taken
    // real so the signal stays real.
    TDataVector Output(const std::function<Complex(long double Freq)>& H) const {
        std::vector<Complex> Out(N / 2 + 1);
        for (std::size_t m = 0; m <= N / 2; ++m) {
            Complex h = H(static_cast<long double>(m) * Sampling / N);
            if (m == 0 || m == N / 2) h = h.real();
            Out[m] = Spectrum[m] * h;
        }
        TDataVector Samples(N);
        for (std::size_t n = 0; n < N; ++n) {
            long double Sum = Out[0].real() + Out[N / 2].real() * (n % 2 == 0 ? 1 : -1);
            for (std::size_t m = 1; m < N / 2; ++m) Sum += 2 * (Out[m] * Twiddle[(m * n) % N]).real();
            Samples[n] = Sum / N;
        }
        return Samples;
    }

    // The voltage across R with Zx(f) above it.
    TDataVector Junction(long double R, const std::function<Complex(long double Freq)>& Zx) const {
        return Output([&](long double f) { return f == 0 ? Complex(DcGain(R, Zx)) : R / (R + Zx(f)); });
    }

  private:
    // At DC a capacitor blocks and an inductor passes: the limit of the
    // response at a very low frequency.
    static long double DcGain(long double R, const std::function<Complex(long double)>& Zx) {
        return std::abs(R / (R + Zx(1e-9L)));
    }

    std::size_t N;
    std::uint32_t Sampling;
    std::vector<Complex> Twiddle;
    std::vector<Complex> Spectrum;
};

}  // namespace divider
