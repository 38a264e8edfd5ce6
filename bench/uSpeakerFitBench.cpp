// The loudspeaker fit's time against the curve's length: a driver with a
// lossy voice coil at N points evenly spaced in frequency (as a long FFT
// gives them), fitted whole. Beyond MaxFitPoints the curve is decimated, so
// the time grows only by the pass over the points; "PerPoint" is the time
// over N.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "uSpeakerFit.h"

namespace {

std::vector<TSweepPoint> DriverCurve(std::size_t Points) {
    using TZ = std::complex<double>;
    std::vector<TSweepPoint> Curve;
    Curve.reserve(Points);
    for (std::size_t i = 1; i <= Points; ++i) {
        const double Hz = 20000.0 * static_cast<double>(i) / static_cast<double>(Points);
        const double w = 2 * std::numbers::pi * Hz;
        const TZ Z = 6.2 + 0.01 * std::pow(TZ(0, w), 0.7) + 50.4 / TZ(1.4, w * 0.0182 - 1 / (w * 0.00096));
        Curve.push_back({Hz, {Z.real(), Z.imag()}, 0});
    }
    return Curve;
}

// Args: points.
void BM_SpeakerFit(benchmark::State& State) {
    const std::vector<TSweepPoint> Curve = DriverCurve(static_cast<std::size_t>(State.range(0)));
    TSpeakerParameters Parameters;
    std::string Error;
    for (auto _ : State) {
        if (!FitSpeaker(Curve, Parameters, Error)) State.SkipWithError(Error.c_str());
        benchmark::DoNotOptimize(Parameters);
    }
    State.counters["PerPoint"] =
        benchmark::Counter(static_cast<double>(State.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpeakerFit)->Arg(2000)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
