// Times one call per benchmark iteration by hand, so that restoring the input
// between calls (every routine here works in place) stays outside the timing.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

struct TIterationTimes {
    double Work = 0;   // seconds in total
    double Limit = 0;  // seconds in total
};

// Runs Prepare untimed, then Work and Limit, each timed on its own, once per
// iteration; the iteration time is Work's.
template <class TPrepare, class TWork, class TLimit>
TIterationTimes TimeWorkAndLimit(benchmark::State& State, TPrepare Prepare, TWork Work, TLimit Limit) {
    using TClock = std::chrono::steady_clock;
    TIterationTimes total;
    for (auto _ : State) {
        Prepare();
        const auto start = TClock::now();
        Work();
        const auto middle = TClock::now();
        Limit();
        const std::chrono::duration<double> work = middle - start, limit = TClock::now() - middle;
        State.SetIterationTime(work.count());
        total.Work += work.count();
        total.Limit += limit.count();
    }
    return total;
}

// Runs Prepare untimed and Work timed once per iteration; returns the timed
// seconds in total.
template <class TPrepare, class TWork>
double TimeEachIteration(benchmark::State& State, TPrepare Prepare, TWork Work) {
    return TimeWorkAndLimit(State, Prepare, Work, [] {}).Work;
}

// The same, with Limit run after each Work: the counters "limit_us" (Limit's
// mean time) and "xLimit" (Work's time over Limit's) set the two against each
// other within the same iterations, so that load from elsewhere on the
// machine falls on both alike.
template <class TPrepare, class TWork, class TLimit>
double TimeAgainstLimit(benchmark::State& State, TPrepare Prepare, TWork Work, TLimit Limit) {
    const TIterationTimes total = TimeWorkAndLimit(State, Prepare, Work, Limit);
    if (total.Limit > 0) {
        State.counters["limit_us"] = total.Limit * 1e6 / static_cast<double>(State.iterations());
        State.counters["xLimit"] = total.Work / total.Limit;
    }
    return total.Work;
}
