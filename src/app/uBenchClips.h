// The virtual bench wired as a run needs it: the fixture and the clips.
#pragma once

#include <optional>

#include "uFixtureCompensation.h"
#include "uRunState.h"
#include "uSimBench.h"

// The clips open, shorted or on a load resistor of LoadOhms for Step; the
// part again for nullopt.
void ShowClipsOnBench(platform::sim::TSimBench& Bench, std::optional<TCompensationStep> Step,
                      long double LoadOhms = 0);

// The one rule of the bench's wiring, for every front end: the terminals
// bridged while calibrating (or with the calibration chosen), the measuring
// circuit otherwise, the clips as a running compensation step needs them and
// the part between them at any other time.
void WireBench(platform::sim::TSimBench& Bench, const TRunState& State);
