#include <fftw3.h>

#include <random>

#include "uBenchTiming.h"
#include "uFftwDoubleLimit.h"
#include "uFour1.h"
#include "uReadBins.h"
#include "uRealTransformPoint.h"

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

// FFTW's complex transform, in place, with the estimator's sign, through its
// interface for one precision: Real the sample type, then the functions of
// that interface.
template <class Real, class Point, class Plan>
void FftwComplex(benchmark::State& State, void* (*Malloc)(std::size_t),
                 Plan (*MakePlan)(int, Point*, Point*, int, unsigned), void (*Execute)(Plan),
                 void (*ForgetWisdom)(), void (*Destroy)(Plan), void (*Free)(void*)) {
    const auto points = static_cast<int>(State.range(0));
    const TDataVector input = RandomSignal(2 * static_cast<std::size_t>(points));
    auto* data = static_cast<Point*>(Malloc(sizeof(Point) * static_cast<std::size_t>(points)));
    const Plan plan = MakePlan(points, data, data, FFTW_BACKWARD, FFTW_MEASURE);
    ForgetWisdom();  // see TFftwDoubleLimit
    TimeEachIteration(
        State,
        [&] {
            for (int j = 0; j < points; ++j) {
                data[j][0] = static_cast<Real>(input[2 * j]);
                data[j][1] = static_cast<Real>(input[2 * j + 1]);
            }
        },
        [&] {
            Execute(plan);
            benchmark::DoNotOptimize(data);
            benchmark::ClobberMemory();
        });
    Destroy(plan);
    Free(data);
}

// In long double (fftwl) and in double.
void BM_Fftwl(benchmark::State& State) {
    FftwComplex<long double>(State, fftwl_malloc, fftwl_plan_dft_1d, fftwl_execute, fftwl_forget_wisdom,
                             fftwl_destroy_plan, fftwl_free);
}
BENCHMARK(BM_Fftwl)->Arg(1024)->Arg(2048)->Arg(4096)->UseManualTime();

void BM_Fftw(benchmark::State& State) {
    FftwComplex<double>(State, fftw_malloc, fftw_plan_dft_1d, fftw_execute, fftw_forget_wisdom,
                        fftw_destroy_plan, fftw_free);
}
BENCHMARK(BM_Fftw)->Arg(1024)->Arg(2048)->Arg(4096)->UseManualTime();

// The ten bins of both channels of a block read the 80-bit way: each channel
// packed into N/2 complex points, transformed by Four1 and unpacked at the
// bins; against the FFTW double limit of the same block. Arg: block size.
void BM_Four1ReadBins(benchmark::State& State) {
    const auto blockSize = static_cast<std::size_t>(State.range(0));
    const TDataMatrix input{RandomSignal(blockSize), RandomSignal(blockSize)};
    const std::vector<std::size_t> bins = PreciseReadBins(static_cast<std::uint32_t>(blockSize));
    TFftwDoubleLimit limit(input, bins);
    TDataMatrix block;
    std::vector<TComplex> values(2 * bins.size());
    TimeAgainstLimit(
        State, [&] { block = input; },
        [&] {
            for (std::size_t c = 0; c < 2; ++c) {
                Four1(block[c], static_cast<std::int32_t>(blockSize / 2), +1);
                for (std::size_t b = 0; b < bins.size(); ++b)
                    values[c * bins.size() + b] = RealTransformPoint(block[c], blockSize, bins[b], +1);
            }
            benchmark::DoNotOptimize(values.data());
        },
        [&] { benchmark::DoNotOptimize(limit.Run().data()); });
}
BENCHMARK(BM_Four1ReadBins)->Arg(2048)->Arg(4096)->Arg(8192)->UseManualTime();

}  // namespace
