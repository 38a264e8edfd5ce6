// Times one call per benchmark iteration by hand, so that restoring the input
// between calls (every routine here works in place) stays outside the timing.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// Runs Prepare untimed and Work timed once per iteration; returns the timed
// seconds in total.
template <class TPrepare, class TWork>
double TimeEachIteration(benchmark::State& State, TPrepare Prepare, TWork Work) {
    double total = 0;
    for (auto _ : State) {
        Prepare();
        const auto start = std::chrono::steady_clock::now();
        Work();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        State.SetIterationTime(elapsed.count());
        total += elapsed.count();
    }
    return total;
}
