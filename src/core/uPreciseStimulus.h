// The precise stimulus: a periodic multi-sine on the 10 Hz bins of a table a
// tenth of a second long (4410 samples at 44100 Hz, 4800 at 48000, 9600 at
// 96000, 19200 at 192000).
//
// The bench meters' test frequencies 100 Hz, 120 Hz, 1 kHz and 10 kHz (and
// 100 kHz where the band reaches it) are tones of every plan, exactly on
// their bins. Around them log-spaced tones, at least three per octave, fill
// the band from the lowest bin to 0.45 of the rate, each on a bin chosen so
// that no product of order 2 or 3 of the tones (f1 ± f2, 2f1, f1 ± f2 ± f3,
// 2f1 ± f2, 3f1, folded about the rate as the converter aliases them) falls
// on a tone: the bins those products reach are the detection lines, where
// the converters' distortion shows without touching the reading. The low
// tones keep off the mains hum (the hum guard). Phases are those of the
// sweep's planner for a low crest factor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "uDataTypes.h"

// The mains hum's families (Hz) and the highest harmonic kept off the tones
// and measured as hum.
inline constexpr std::uint32_t HumFamiliesHz[] = {50, 60};
inline constexpr std::uint32_t HumGuardTopHz = 1000;

inline constexpr std::uint32_t PreciseBinHz = 10;

struct TPrecisePlan {
    std::uint32_t Sampling = 0;
    std::size_t Length = 0;                          // samples per table period: Sampling / 10
    std::vector<std::size_t> Bins;                   // the tone bins, ascending, each once
    std::vector<long double> Phases;                 // radians, one per bin (cosine phase)
    long double CrestFactor = 0;                     // peak / rms of the table
    long double Frequency(std::size_t Index) const;  // Hz of tone Index
};

// The test frequencies that are tones of every plan whose band holds them.
const std::vector<std::uint32_t>& PreciseTestFrequencies();

// Whether the precise stimulus exists at Sampling: a whole number of 10 Hz
// bins per second, and a band (0.45 of the rate) that holds 10 kHz.
bool IsPreciseRate(std::uint32_t Sampling);

// The plan at a rate IsPreciseRate accepts (an empty plan otherwise).
TPrecisePlan PlanPreciseStimulus(std::uint32_t Sampling);
// The same plan, made once per rate and kept for the process (planning
// takes far longer than a block; the table and the read bins both need it).
// Safe to call from several threads.
const TPrecisePlan& PlannedPreciseStimulus(std::uint32_t Sampling);

// Whether a 10 Hz bin lies in the hum guard: on a harmonic of 50 or 60 Hz up
// to 1 kHz or one bin either side of one. The mains frequency wanders by up
// to ±0.5 %, which keeps each of these harmonics within half a bin of its
// nominal bin, so its line and most of its leakage fall on that bin and its
// two neighbours; above 1 kHz a ground loop's harmonics are weak and wander
// by more than a bin, and no fixed guard would hold them.
bool IsHumGuardBin(std::size_t Bin);

// Bin Cycles (any sign, any size) of a Length-point table folded into
// 0 … Length/2, as sampling aliases a frequency about the rate.
std::size_t FoldBin(long long Cycles, std::size_t Length);

// The order of the lowest product (2 or 3) of the tones at Bins that falls
// on each bin 0 … Length/2; 0 where none falls. Only products in which no
// tone cancels itself count (2f1 − f1 is the tone f1 again, not a product).
std::vector<std::uint8_t> ProductOrders(const std::vector<std::size_t>& Bins, std::size_t Length);

// One period of the plan's signal, equal tone amplitudes, scaled so that the
// largest sample magnitude is Peak.
TDataVector PreciseStimulusTable(const TPrecisePlan& Plan, long double Peak);
