// The sweep stimulus: a periodic multi-sine with tones on the bins of a long
// table, spaced logarithmically between two limits.
//
// Every tone sits on a whole number of cycles per table, so the table loops
// without a seam and the spectrum of any whole table period holds exactly the
// tones. Nominal frequencies From·2^(i·Density) are rounded to the nearest bin;
// where the spacing falls below one bin (low frequencies), neighbouring tones
// share a bin and the plan keeps it once. Phases follow Schroeder's rule for a
// flat spectrum on any set of frequencies (the group delay grows with the tone
// count below each tone, so the signal is a chirp through the band once per
// period), then are refined by clipping the peaks and keeping the phases the
// clipped signal has at the tones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "uDataTypes.h"

struct TSweepSettings {
    double From = 10;     // Hz, the lowest tone
    double To = 20000;    // Hz, the highest tone (clipped to the rate's band)
    double Density = 24;  // tones per octave: 12 … 48
    std::uint32_t Sampling = 48000;
};

struct TSweepPlan {
    std::uint32_t Sampling = 0;
    std::size_t Length = 0;                          // samples per table period, a power of two
    std::vector<std::size_t> Bins;                   // the tone bins, ascending, each once
    std::vector<long double> Phases;                 // radians, one per bin (cosine phase)
    long double CrestFactor = 0;                     // peak / rms of the table
    long double Frequency(std::size_t Index) const;  // Hz of tone Index
};

// The table length at Sampling: the power of two giving at most 0.75 Hz
// between bins (65536 at 44100 and 48000, 131072 at 96000, 262144 at 192000).
std::size_t SweepLength(std::uint32_t Sampling);

// The highest tone frequency a rate carries: 0.45 of the rate, where the
// anti-alias filters of sound cards still pass flat.
double SweepBandTop(std::uint32_t Sampling);

// Checks the settings; on failure returns false with a sentence in Error.
bool CheckSweepSettings(const TSweepSettings& Settings, std::string& Error);

// The settings of the sweep calibration at Sampling: every tone a sweep at
// that rate may have, from the lowest bin to the band's top at 48 tones per
// octave, so that the calibration serves a sweep of any limits and density.
TSweepSettings SweepCalibrationSettings(std::uint32_t Sampling);

// Phases for a low crest factor of equal tones on Bins (ascending, each
// once, of any table length): Schroeder's, refined by the clipping rounds.
std::vector<long double> LowCrestPhases(const std::vector<std::size_t>& Bins);

// The peak of Signal over its rms (0 for silence).
long double CrestFactor(const TDataVector& Signal);
// Signal scaled so that its largest magnitude is Peak (silence stays silent).
void ScaleToPeak(TDataVector& Signal, long double Peak);

// The plan for checked settings: bins, phases and the resulting crest factor,
// made anew (some 35 ms at 48000 Hz, the sweep calibration's too; 0.2 s for
// the sweep calibration at 192000 Hz).
TSweepPlan MakeSweepPlan(const TSweepSettings& Settings);

// The same plan, kept in memory by its settings (rate, limits and density
// exactly as given): the first call for some settings makes it, later ones
// copy the kept one. The last eight settings asked for are kept. Safe to
// call from several threads at once.
TSweepPlan PlanSweep(const TSweepSettings& Settings);

// The kept plan for Settings when PlanSweep has made it, otherwise nullptr;
// never plans. A lookup under a lock held only for the lookup, so cheap
// enough for the GUI thread, and safe from any thread: a caller can learn
// whether a sweep would have to be planned before it starts one.
std::shared_ptr<const TSweepPlan> FindSweepPlan(const TSweepSettings& Settings);

// One period of the plan's signal, equal tone amplitudes, scaled so that the
// largest sample magnitude is Peak.
TDataVector SweepTable(const TSweepPlan& Plan, long double Peak);
