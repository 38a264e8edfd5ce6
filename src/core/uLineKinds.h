// What each line of a precise-table block's spectrum carries: a tone, a
// product of order 2 or 3 of the tones, mains hum, or nothing (a free line,
// whose power is the noise); the lines no figure reads are unused.
#pragma once

#include <cstdint>
#include <vector>

#include "uPreciseStimulus.h"

enum class TSpectrumLine : std::uint8_t { Free, Tone, Order2, Order3, Hum, Unused };

// Lines 0 … Plan.Length/2 of Plan's blocks. Below the hum guard's top the
// products are unused: the mains' harmonics and what a tone sharing a bin
// with one leaves of its fit spread onto the lines between them.
std::vector<TSpectrumLine> SpectrumLines(const TPrecisePlan& Plan);
