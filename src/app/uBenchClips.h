// The virtual bench's clips as a compensation step needs them.
#pragma once

#include <optional>

#include "uFixtureCompensation.h"
#include "uSimBench.h"

// The clips open, shorted or on a load resistor of LoadOhms for Step; the
// part again for nullopt.
void ShowClipsOnBench(platform::sim::TSimBench& Bench, std::optional<TCompensationStep> Step,
                      long double LoadOhms = 0);
