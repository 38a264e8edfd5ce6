// The transform of a real signal in double precision, through FFTW.
//
// For N real samples x_n the forward transform gives the points
//   X_k = Σ_n x_n·exp(−2πi·n·k/N),  k = 0 … N/2 (rounded down),
// unscaled; the rest of the spectrum are their conjugates. The inverse takes
// such a half spectrum and gives the real signal x_n = Σ_k X_k·exp(+2πi·n·k/N)
// summed over all N points, again unscaled. Any length N ≥ 1 works, powers of
// two or not (4410 and 19200 as well as 2048).
//
// Why double: the readings' own noise is some 3e-6 of the signal, the
// rounding of a double transform some 1e-16; the 80-bit Four1 buys nothing
// there and costs twenty times as much.
//
// Plans: one per length and direction, made the first time an instance of
// that length is built and kept for the program's life in one cache shared
// by every instance. They are made with FFTW_ESTIMATE: planning takes about
// a millisecond, where FFTW_MEASURE takes 0.15 s (2048 points) to 3 s
// (262144 points) on every start of the program, for transforms 1.1 to 1.6
// times faster at the block lengths the meter reads (1.4 against 1.6 µs at
// 2048 points) and 1.4 to 2 times at the sweep's; the plans are also the
// same from run to run, and so are the readings, to the last bit.
//
// Threads: FFTW's planner is not thread-safe, so every plan is made under
// the cache's lock; running a plan is thread-safe, and each instance has
// buffers of its own. So instances may be built and used on any threads at
// once; one instance must not be used by two threads at the same time. Code
// that calls FFTW's planner itself (the benchmarks) does so on one thread,
// before or after the meter's transforms run, never beside them.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>

#include "uDataTypes.h"

struct fftw_plan_s;

class TRealTransform {
  public:
    // Length 0: transforms nothing.
    TRealTransform() = default;
    explicit TRealTransform(std::size_t Length);
    TRealTransform(const TRealTransform& Other);
    TRealTransform& operator=(const TRealTransform& Other);
    // A moved-from instance has length 0.
    TRealTransform(TRealTransform&& Other) noexcept;
    TRealTransform& operator=(TRealTransform&& Other) noexcept;

    std::size_t Length() const { return FLength; }
    // Length / 2 + 1: the points 0 … N/2 of the spectrum.
    std::size_t Points() const { return FLength == 0 ? 0 : FLength / 2 + 1; }

    // The signal: Length samples.
    double* Signal() { return FSignal.get(); }
    const double* Signal() const { return FSignal.get(); }
    // The half spectrum: Points() values.
    std::complex<double>* Spectrum() { return FSpectrum.get(); }
    const std::complex<double>* Spectrum() const { return FSpectrum.get(); }

    // The spectrum of the signal as it stands; the signal is kept.
    void Forward();
    // The first Length samples of Samples (rounded to double), then Forward.
    // Samples must hold at least Length values.
    void Forward(const TDataVector& Samples);
    // The signal of the spectrum as it stands; the spectrum is overwritten.
    // The imaginary parts of point 0 (and of point N/2 for an even length)
    // are taken as 0.
    void Inverse();

    // Point k (0 … N/2) of the spectrum with the exponent's sign ISign: as
    // it is for −1, its conjugate for +1 (the sign Four1 is called with).
    TComplex Point(std::size_t k, int ISign) const;

  private:
    struct TFree {
        void operator()(void* Buffer) const;
    };
    std::size_t FLength = 0;
    fftw_plan_s* FForward = nullptr;  // owned by the cache
    fftw_plan_s* FInverse = nullptr;
    std::unique_ptr<double[], TFree> FSignal;
    std::unique_ptr<std::complex<double>[], TFree> FSpectrum;
};
