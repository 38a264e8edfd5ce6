/*
 * Compares Four1 with FFTW's long-double transform on the same noise at 1024, 2048 and 4096
 * complex points. Each benchmark gives TimeEachIteration one step that reloads the input and one
 * that transforms it in place, and just the second counts towards the time.
 */
#include <fftw3.h>

#include <random>

#include "uBenchTiming.h"
#include "uFour1.h"

namespace {

TDataVector RandomSignal(std::size_t Elements) {
    // The fixed seed gives both benchmarks identical data at a given size, and the same data on
    // each run.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<long double> uniform(-1, 1);
    TDataVector data(Elements);
    for (auto& x : data) x = uniform(random);
    return data;
}

void BM_Four1(benchmark::State& State) {
    const auto points = static_cast<std::int32_t>(State.range(0));
    // Real and imaginary parts alternate, so 1024 points take 2048 elements.
    const TDataVector input = RandomSignal(2 * static_cast<std::size_t>(points));
    TDataVector data;
    TimeEachIteration(
        State, [&] { data = input; },
        [&] {
            Four1(data, points, +1);
            benchmark::DoNotOptimize(data.data());
            benchmark::ClobberMemory();
        });
}
BENCHMARK(BM_Four1)->Arg(1024)->Arg(2048)->Arg(4096)->UseManualTime();

// FFTW's long-double complex transform, in place, with the estimator's sign.
void BM_Fftwl(benchmark::State& State) {
    const auto points = static_cast<int>(State.range(0));
    const TDataVector input = RandomSignal(2 * static_cast<std::size_t>(points));
    auto* data = static_cast<fftwl_complex*>(fftwl_malloc(sizeof(fftwl_complex) * points));
    // Planning with FFTW_MEASURE overwrites the array, so the plan comes first and the samples are
    // copied in before each execution.
    fftwl_plan plan = fftwl_plan_dft_1d(points, data, data, FFTW_BACKWARD, FFTW_MEASURE);
    TimeEachIteration(
        State,
        [&] {
            for (int j = 0; j < points; ++j) {
                data[j][0] = input[2 * j];
                data[j][1] = input[2 * j + 1];
            }
        },
        [&] {
            fftwl_execute(plan);
            benchmark::DoNotOptimize(data);
            benchmark::ClobberMemory();
        });
    fftwl_destroy_plan(plan);
    fftwl_free(data);
}
BENCHMARK(BM_Fftwl)->Arg(1024)->Arg(2048)->Arg(4096)->UseManualTime();

}  // namespace
