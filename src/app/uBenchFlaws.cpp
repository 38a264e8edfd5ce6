/*
 * Turns three optional signal flaws into simulator settings and into text. Parsing and checking
 * refuse values out of range; ApplyBenchFlaws then converts decibels to linear amplitudes without
 * checking again, and PutBenchFlaws wraps it in a read, change and write of a bench's settings.
 */
#include "uBenchFlaws.h"

#include <cmath>

#include "uNumberText.h"
#include "uPrintfText.h"

namespace {

constexpr double MinLevelDb = -200;
constexpr double MaxHumHz = 1000;
constexpr double MaxClockPpm = 1000;
// Harmonics above -20 dBc are no sound card's.
constexpr double MaxDistortionDbc = -20;

// Decibels to a linear factor: 0 gives 1 and -20 gives 0.1.
long double Amplitude(double Db) { return std::pow(10.0L, static_cast<long double>(Db) / 20); }

}  // namespace

bool ParseBenchHum(const std::string& Text, TBenchFlaws& Flaws, std::string& Error) {
    const std::size_t At = Text.find('@');
    // Without an '@', At is npos: substr takes the whole text and the frequency falls back to 50
    // Hz, so "-35" means -35 dBFS at 50 Hz.
    const std::optional<long double> Level = TryParseReal(std::string_view(Text).substr(0, At));
    const std::optional<long double> Hz =
        At == std::string::npos ? 50.0L : TryParseReal(std::string_view(Text).substr(At + 1));
    if (!Level || !Hz) {
        Error = "--bench-hum: \"" + Text + "\" is not DBFS or DBFS@HZ (e.g. -35 or -35@60)";
        return false;
    }
    // The range is negated as a whole so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!(*Level >= MinLevelDb && *Level <= 0)) {
        Error = "--bench-hum: the level must be from -200 to 0 dBFS";
        return false;
    }
    if (!(*Hz > 0 && *Hz <= MaxHumHz)) {
        Error = "--bench-hum: the frequency must be above 0 and at most 1000 Hz";
        return false;
    }
    // Flaws is touched only after both numbers have passed, so a refused text leaves it unchanged.
    Flaws.HumDbfs = static_cast<double>(*Level);
    Flaws.HumHz = static_cast<double>(*Hz);
    return true;
}

bool CheckBenchFlaws(const TBenchFlaws& Flaws, std::string& Error) {
    if (Flaws.ClockPpm && !(std::fabs(*Flaws.ClockPpm) <= MaxClockPpm)) {
        Error = "--bench-clock-ppm: must be a number from -1000 to 1000";
        return false;
    }
    if (Flaws.DistortionDbc &&
        !(*Flaws.DistortionDbc >= MinLevelDb && *Flaws.DistortionDbc <= MaxDistortionDbc)) {
        Error = "--bench-distortion: must be a number from -200 to -20";
        return false;
    }
    return true;
}

void ApplyBenchFlaws(const TBenchFlaws& Flaws, platform::sim::TImperfections& Imperfections) {
    // A flaw not given becomes amplitude 0, overwriting whatever Imperfections held before.
    Imperfections.HumLevel = Flaws.HumDbfs ? Amplitude(*Flaws.HumDbfs) : 0;
    Imperfections.HumHz = Flaws.HumHz;
    Imperfections.ClockPpm = Flaws.ClockPpm.value_or(0);
    const long double Harmonic = Flaws.DistortionDbc ? Amplitude(*Flaws.DistortionDbc) : 0;
    for (unsigned c = 0; c < 2; ++c) Imperfections.Harmonic2[c] = Imperfections.Harmonic3[c] = Harmonic;
}

void PutBenchFlaws(const TBenchFlaws& Flaws, platform::sim::TSimBench& Bench) {
    platform::sim::TImperfections Imperfections = Bench.GetImperfections();
    ApplyBenchFlaws(Flaws, Imperfections);
    Bench.SetImperfections(Imperfections);
}

std::string BenchFlawsText(const TBenchFlaws& Flaws) {
    std::string Text;
    if (Flaws.HumDbfs) Text += PrintfText(", hum %g dBFS at %g Hz", *Flaws.HumDbfs, Flaws.HumHz);
    if (Flaws.ClockPpm) Text += PrintfText(", clock %+g ppm", *Flaws.ClockPpm);
    if (Flaws.DistortionDbc) Text += PrintfText(", distortion %g dBc", *Flaws.DistortionDbc);
    return Text;
}
