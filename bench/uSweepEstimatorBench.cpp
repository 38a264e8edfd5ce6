// The sweep estimator's cost per second of audio: one table period of both
// channels fed in capture-sized chunks and reduced to the curve, as a
// real-time factor.
#include <benchmark/benchmark.h>

#include <chrono>

#include "uSweepEstimator.h"
#include "uSweepStimulus.h"

namespace {

// Args: sampling rate. "xRealTime" is the audio's duration over the time spent
// taking it in (the two transforms and the read of every tone per period) and
// reading the curve after each period.
void BM_SweepPeriod(benchmark::State& State) {
    TSweepSettings Settings;
    Settings.Sampling = static_cast<std::uint32_t>(State.range(0));
    const TSweepPlan Plan = PlanSweep(Settings);
    const TDataVector Table = SweepTable(Plan, 0.45L);
    TDataMatrix Chunk(2, TDataVector(4096));
    TSweepEstimator Estimator(Plan);
    std::size_t Phase = 0;
    double Seconds = 0;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        for (std::size_t Done = 0; Done < Plan.Length; Done += Chunk[0].size()) {
            for (std::size_t n = 0; n < Chunk[0].size(); ++n) {
                Chunk[0][n] = Table[(Phase + n) % Plan.Length];
                Chunk[1][n] = 0.6L * Table[(Phase + n + 3) % Plan.Length];
            }
            Phase += Chunk[0].size();
            Estimator.Feed(Chunk);
        }
        benchmark::DoNotOptimize(Estimator.Points());
        const std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Start;
        State.SetIterationTime(Elapsed.count());
        Seconds += Elapsed.count();
    }
    State.counters["xRealTime"] = static_cast<double>(Plan.Length) / Settings.Sampling *
                                  static_cast<double>(State.iterations()) / Seconds;
}
BENCHMARK(BM_SweepPeriod)->Arg(48000)->Arg(192000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
