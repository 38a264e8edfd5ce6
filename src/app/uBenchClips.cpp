/*
 * Puts a run's state onto the simulated bench: first the fixture, then the clips, which follow the
 * compensation step while one runs and otherwise return to the part.
 */
#include "uBenchClips.h"

#include <string>

#include "uNumberText.h"

void ShowClipsOnBench(platform::sim::TSimBench& Bench, std::optional<TCompensationStep> Step,
                      long double LoadOhms) {
    using platform::sim::TBenchClips;
    if (!Step) return Bench.SetClips(TBenchClips::Part);
    switch (*Step) {
        case TCompensationStep::Open:
            return Bench.SetClips(TBenchClips::Open);
        case TCompensationStep::Short:
            return Bench.SetClips(TBenchClips::Short);
        case TCompensationStep::Load:
            break;
    }
    std::string Ignored;  // a positive resistance always reads
    // The load value goes in as text with its unit appended, before the clips move to it.
    Bench.SetLoadComponent(FormatReal(static_cast<double>(LoadOhms)) + "ohm", Ignored);
    Bench.SetClips(TBenchClips::Load);
}

void WireBench(platform::sim::TSimBench& Bench, const TRunState& State) {
    const bool Bridged = WiringOf(State) == TRunMode::Calibration;
    Bench.SetFixture(Bridged ? platform::sim::TFixture::Calibration : platform::sim::TFixture::Measurement);
    // With the terminals bridged and no compensation running, neither branch applies and the clips
    // stay as they were.
    if (State.Activity == TRunActivity::Compensating)
        ShowClipsOnBench(Bench, State.Step, State.LoadOhms);
    else if (!Bridged)
        ShowClipsOnBench(Bench, std::nullopt);
}
