#include <cmath>
#include <numbers>

#include "uBenchTiming.h"
#include "uFftwDoubleLimit.h"
#include "uImpedanceEstimator.h"
#include "uReadBins.h"

namespace {

class TDiscardingView : public TImpedanceView {
  public:
    void ClearCurves() override {}
    void AddImpedancePoint(double, double, double) override {}
    void SetFitResult(const std::string&, const std::string&) override {}
    void AddFitPoint(double, double) override {}
};

// Ten tones on the bins at the driven end, a phase-shifted copy at the junction.
TDataMatrix TestBlock(std::size_t N) {
    constexpr long double pi = std::numbers::pi_v<long double>;
    TDataMatrix block(2, TDataVector(N, 0));
    for (std::size_t k = 0; k < 10; ++k) {
        const std::size_t cycles = std::size_t{1} << k;
        for (std::size_t n = 0; n < N; ++n) {
            const long double phase = 2 * pi * ((cycles * n) % N) / N;
            block[0][n] += 0.09L * std::cos(phase + k);
            block[1][n] += 0.05L * std::cos(phase + k + 0.3L);
        }
    }
    return block;
}

// Args: block size, sampling rate, estimator (0 described, 1 precise). The
// clock advances by one block period per block, so the estimator outputs
// about once a second as in a run. "xRealTime" is the block period divided
// by the time spent per block; "xLimit" the time per block over that of the
// FFTW double limit of the same block, timed in the same iterations.
void BM_ProcessBlock(benchmark::State& State) {
    const auto blockSize = static_cast<std::uint32_t>(State.range(0));
    const auto sampling = static_cast<std::uint32_t>(State.range(1));
    const bool precise = State.range(2) != 0;
    const double period = double(blockSize) / sampling;
    double now = 0.5;
    TDiscardingView view;
    TImpedanceEstimator estimator([&now] { return now; });
    estimator.View = &view;
    estimator.Sampling = sampling;
    estimator.BlockSize = blockSize;
    estimator.Mode = precise ? TEstimatorMode::Precise : TEstimatorMode::Described;
    State.SetLabel(precise ? "precise" : "described");
    const TDataMatrix input = TestBlock(blockSize);
    TFftwDoubleLimit limit(input, PreciseReadBins(blockSize));
    TDataMatrix block;
    const double seconds = TimeAgainstLimit(
        State,
        [&] {
            block = input;
            now += period / 86400;
        },
        [&] { benchmark::DoNotOptimize(estimator.ProcessBlock(block)); },
        [&] { benchmark::DoNotOptimize(limit.Run().data()); });
    State.counters["xRealTime"] = period * static_cast<double>(State.iterations()) / seconds;
}
BENCHMARK(BM_ProcessBlock)
    ->ArgsProduct({{2048}, {44100}, {0, 1}})
    ->Args({4096, 96000, 0})
    ->Args({4096, 96000, 1})
    ->Args({8192, 192000, 0})
    ->Args({8192, 192000, 1})
    ->UseManualTime();

// The FFTW double limit on its own: both channels' transforms of a block of
// the given size and the read of the precise reading's ten bins.
void BM_FftwDoubleLimit(benchmark::State& State) {
    const auto blockSize = static_cast<std::uint32_t>(State.range(0));
    TFftwDoubleLimit limit(TestBlock(blockSize), PreciseReadBins(blockSize));
    for (auto _ : State) benchmark::DoNotOptimize(limit.Run().data());
}
BENCHMARK(BM_FftwDoubleLimit)->Arg(2048)->Arg(4096)->Arg(8192);

}  // namespace
