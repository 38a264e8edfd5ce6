/*
 * Converts between the running chain's calibration and the entry the file keeps. Optional parts
 * are stored as empty tables: an entry whose Freq is empty has no tone or sweep ratios, and
 * applying it clears those the chain had.
 */
#include "uKeptCalibration.h"

#include <algorithm>
#include <cmath>

#include "uNumberText.h"
#include "uSimBench.h"
#include "uStoredCompensation.h"

// The text is part of the calibration key, so a change of its wording or order would stop kept
// entries from matching.
std::string BenchImperfections(bool Ideal, bool Fixture, std::optional<double> SkewMicroseconds) {
    std::string Text = Ideal ? "ideal" : "realistic";
    const platform::sim::TImperfections Own =
        Ideal ? platform::sim::TImperfections() : platform::sim::TImperfections::Realistic();
    // The skew comes in microseconds and is compared in seconds: 1000 becomes 0.001. A skew equal
    // to the bench's own adds nothing, so it shares the entry made without one.
    if (SkewMicroseconds && *SkewMicroseconds * 1e-6L != Own.ChannelDelay)
        Text += ", skew " + FormatReal(*SkewMicroseconds) + " \u00B5s";
    if (!Ideal && Fixture) Text += ", fixture";
    return Text;
}

TCalibration MakeCalibration(const TCalibrationKey& Key, std::time_t Made, const TCalibrIn& CalibrIn,
                             const std::optional<TToneRatios>& Tones,
                             const TFixtureCompensation& Compensation,
                             const std::optional<TSweepCalibration>& Sweep) {
    TCalibration Entry;
    Entry.Key = Key;
    Entry.Made = Made;
    for (std::int32_t c = 0; c < CalibrIn.ChannelCount(); ++c)
        Entry.Channels.push_back(CalibrIn.GetChannel(c));
    if (Tones) Entry.Tones = *Tones;
    Entry.Compensation = StoreCompensation(Compensation);
    // A sweep calibration of another rate, or with an unknown variance (it
    // took one period), is not kept.
    if (Sweep && Sweep->Sampling == Key.Sampling &&
        std::all_of(Sweep->Ratios.Variance.begin(), Sweep->Ratios.Variance.end(),
                    [](long double V) { return std::isfinite(V); }))
        Entry.SweepTones = Sweep->Ratios;
    return Entry;
}

bool ApplyCalibration(const TCalibration& Entry, TCalibrIn& CalibrIn, std::optional<TToneRatios>& Tones,
                      TFixtureCompensation& Compensation, std::optional<TSweepCalibration>& Sweep,
                      std::string& Error) {
    // Goes first because it is the only step that can refuse the entry; nothing else has been
    // touched when it does.
    if (!CalibrIn.RestoreEntries(Entry.Channels)) {
        Error = "The kept calibration has " + std::to_string(Entry.Channels.size()) +
                " channels or another count of attenuation steps than this input; it is not used.";
        return false;
    }
    Tones.reset();
    if (!Entry.Tones.Freq.empty()) Tones = Entry.Tones;
    Sweep.reset();
    // The entry keeps no separate rate for the sweep. The key's rate holds because MakeCalibration
    // stores only a sweep of that rate.
    if (!Entry.SweepTones.Freq.empty()) Sweep = TSweepCalibration{Entry.Key.Sampling, Entry.SweepTones};
    std::string InputError;
    if (!RestoreCompensation(Entry.Compensation, Compensation, InputError))
        Error = "The kept input impedance \"" + Entry.Compensation.InputImpedance + "\" cannot be read (" +
                InputError + "); it is left out.";
    return true;
}
