// The sweep's costs: the estimator's per period, as a real-time factor and
// against the FFTW double limit of the same period, and the planning of a
// sweep, made anew and kept.
#include <benchmark/benchmark.h>

#include "uBenchTiming.h"
#include "uFftwDoubleLimit.h"
#include "uSweepEstimator.h"
#include "uSweepStimulus.h"

namespace {

constexpr std::size_t ChunkFrames = 4096;

// Args: sampling rate. One table period of both channels is fed in
// capture-sized chunks (made beforehand) and reduced to the curve.
// "xRealTime" is the audio's duration over the time spent taking it in (the
// two transforms and the read of every tone per period) and reading the
// curve; "xLimit" that time over the FFTW double limit of the period (both
// channels' transforms and the read of every tone).
void BM_SweepPeriod(benchmark::State& State) {
    TSweepSettings Settings;
    Settings.Sampling = static_cast<std::uint32_t>(State.range(0));
    const TSweepPlan Plan = PlanSweep(Settings);
    const TDataVector Table = SweepTable(Plan, 0.45L);
    TDataMatrix Period(2, TDataVector(Plan.Length));
    for (std::size_t n = 0; n < Plan.Length; ++n) {
        Period[0][n] = Table[n];
        Period[1][n] = 0.6L * Table[(n + 3) % Plan.Length];
    }
    std::vector<TDataMatrix> Chunks;
    for (std::size_t Start = 0; Start < Plan.Length; Start += ChunkFrames) {
        TDataMatrix Chunk(2);
        for (std::size_t c = 0; c < 2; ++c)
            Chunk[c].assign(Period[c].begin() + static_cast<std::ptrdiff_t>(Start),
                            Period[c].begin() + static_cast<std::ptrdiff_t>(Start + ChunkFrames));
        Chunks.push_back(std::move(Chunk));
    }
    TFftwDoubleLimit Limit(Period, Plan.Bins);
    TSweepEstimator Estimator(Plan);
    const double Seconds = TimeAgainstLimit(
        State, [] {},
        [&] {
            for (const TDataMatrix& Chunk : Chunks) Estimator.Feed(Chunk);
            benchmark::DoNotOptimize(Estimator.Points());
        },
        [&] { benchmark::DoNotOptimize(Limit.Run().data()); });
    State.counters["xRealTime"] = static_cast<double>(Plan.Length) / Settings.Sampling *
                                  static_cast<double>(State.iterations()) / Seconds;
}
BENCHMARK(BM_SweepPeriod)->Arg(48000)->Arg(192000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Args: sampling rate, settings (0 the default sweep, 1 the sweep
// calibration's). Planning anew, as the first sweep of a run does.
void BM_MakeSweepPlan(benchmark::State& State) {
    const auto Sampling = static_cast<std::uint32_t>(State.range(0));
    TSweepSettings Settings;
    Settings.Sampling = Sampling;
    if (State.range(1) != 0) Settings = SweepCalibrationSettings(Sampling);
    State.SetLabel(State.range(1) != 0 ? "calibration" : "default");
    for (auto _ : State) benchmark::DoNotOptimize(MakeSweepPlan(Settings).Phases.data());
}
BENCHMARK(BM_MakeSweepPlan)->ArgsProduct({{48000, 192000}, {0, 1}})->Unit(benchmark::kMillisecond);

// A plan already made: what a second sweep with the same settings costs.
void BM_PlanSweepKept(benchmark::State& State) {
    const TSweepSettings Settings = SweepCalibrationSettings(48000);
    PlanSweep(Settings);
    for (auto _ : State) benchmark::DoNotOptimize(PlanSweep(Settings).Phases.data());
}
BENCHMARK(BM_PlanSweepKept)->Unit(benchmark::kMicrosecond);

}  // namespace
