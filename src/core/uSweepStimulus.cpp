#include "uSweepStimulus.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "uFour1.h"
#include "uReadBins.h"

namespace {

constexpr double MinDensity = 12;
constexpr double MaxDensity = 48;
// Resolution the table length is chosen for, in Hz between bins.
constexpr double MaxBinSpacing = 0.75;
// Peak-clipping rounds after Schroeder's phases; each keeps the phases the
// clipped signal has at the tones, and the best round is kept. Tones spaced
// many bins apart alias Schroeder's chirp in time (for 1/24 octave from 10 Hz
// it gives about 4.2); the rounds bring it to about 3.4.
constexpr int ClipRounds = 40;
// Each round clips at this multiple of the current rms.
constexpr long double ClipCrest = 1.6L;

// Time signal of unit-amplitude tones at Bins with Phases, by one inverse
// complex transform of length Length: x_n = Σ cos(2π·b·n/N + φ).
TDataVector Synthesise(std::size_t Length, const std::vector<std::size_t>& Bins,
                       const std::vector<long double>& Phases, TDataVector& Work) {
    Work.assign(2 * Length, 0);
    for (std::size_t i = 0; i < Bins.size(); ++i) {
        Work[2 * Bins[i]] = std::cos(Phases[i]) / 2;
        Work[2 * Bins[i] + 1] = std::sin(Phases[i]) / 2;
        const std::size_t Mirror = Length - Bins[i];
        Work[2 * Mirror] = std::cos(Phases[i]) / 2;
        Work[2 * Mirror + 1] = -std::sin(Phases[i]) / 2;
    }
    Four1(Work, static_cast<std::int32_t>(Length), +1);
    TDataVector Signal(Length);
    for (std::size_t n = 0; n < Length; ++n) Signal[n] = Work[2 * n];
    return Signal;
}

long double Crest(const TDataVector& Signal) {
    long double Peak = 0, Power = 0;
    for (const long double x : Signal) {
        Peak = std::max(Peak, std::fabs(x));
        Power += x * x;
    }
    return Power > 0 ? Peak / std::sqrt(Power / static_cast<long double>(Signal.size())) : 0;
}

}  // namespace

long double TSweepPlan::Frequency(std::size_t Index) const {
    return BinFrequency(Bins[Index], static_cast<std::uint32_t>(Length), Sampling);
}

std::size_t SweepLength(std::uint32_t Sampling) {
    return std::bit_ceil(static_cast<std::size_t>(std::ceil(Sampling / MaxBinSpacing)));
}

double SweepBandTop(std::uint32_t Sampling) { return 0.45 * Sampling; }

bool CheckSweepSettings(const TSweepSettings& Settings, std::string& Error) {
    if (!(Settings.Density >= MinDensity && Settings.Density <= MaxDensity)) {
        Error = "the density must lie between 12 and 48 tones per octave";
        return false;
    }
    const double BinHz = static_cast<double>(Settings.Sampling) / SweepLength(Settings.Sampling);
    if (!(Settings.From > 0 && std::isfinite(Settings.To) && Settings.From < Settings.To)) {
        Error = "the sweep needs 0 < from < to";
        return false;
    }
    if (Settings.From < BinHz || Settings.From >= SweepBandTop(Settings.Sampling)) {
        Error = "the lowest tone must lie between one bin (" + std::to_string(BinHz) + " Hz) and " +
                std::to_string(SweepBandTop(Settings.Sampling)) + " Hz at this rate";
        return false;
    }
    return true;
}

TSweepSettings SweepCalibrationSettings(std::uint32_t Sampling) {
    TSweepSettings Settings;
    Settings.Sampling = Sampling;
    // The lowest tone a whole number of steps below the band's top, so that
    // the top is a tone too; it lies within a step above one bin and rounds
    // to it.
    const double BinHz = static_cast<double>(Sampling) / static_cast<double>(SweepLength(Sampling));
    Settings.To = SweepBandTop(Sampling);
    Settings.Density = MaxDensity;
    Settings.From =
        Settings.To / std::exp2(std::floor(std::log2(Settings.To / BinHz) * MaxDensity) / MaxDensity);
    return Settings;
}

std::vector<long double> LowCrestPhases(const std::vector<std::size_t>& Bins) {
    // Schroeder's phases for equal powers 1/K on arbitrary bins:
    // φ_k = −2π Σ_{l<k} (b_k − b_l)/K, kept modulo 2π in extended precision.
    const std::size_t K = Bins.size();
    std::vector<long double> Phases(K, 0);
    const long double TwoPi = 2 * std::numbers::pi_v<long double>;
    long double SumBelow = 0;  // Σ_{l<k} b_l
    for (std::size_t k = 0; k < K; ++k) {
        const long double Cycles =
            (static_cast<long double>(k) * Bins[k] - SumBelow) / static_cast<long double>(K);
        Phases[k] = -TwoPi * (Cycles - std::floor(Cycles));
        SumBelow += Bins[k];
    }

    // The phases are tuned at the shortest power of two that holds the bins
    // (the waveform over one period is the same at any length), so a high
    // rate costs no more than a low one.
    const std::size_t Tuning = K == 0 ? 2 : std::bit_ceil(2 * Bins.back() + 2);
    TDataVector Work;
    TDataVector Signal = Synthesise(Tuning, Bins, Phases, Work);
    long double Best = Crest(Signal);
    std::vector<long double> Trial = Phases;
    for (int Round = 0; Round < ClipRounds && K > 1; ++Round) {
        long double Power = 0;
        for (const long double x : Signal) Power += x * x;
        const long double Rms = std::sqrt(Power / static_cast<long double>(Tuning));
        const long double Level = ClipCrest * Rms;
        Work.assign(2 * Tuning, 0);
        for (std::size_t n = 0; n < Tuning; ++n) Work[2 * n] = std::clamp(Signal[n], -Level, Level);
        Four1(Work, static_cast<std::int32_t>(Tuning), -1);
        // Forward transform with sign −1: bin b of cos(2πbn/N + φ) has phase φ.
        for (std::size_t k = 0; k < K; ++k) Trial[k] = std::atan2(Work[2 * Bins[k] + 1], Work[2 * Bins[k]]);
        Signal = Synthesise(Tuning, Bins, Trial, Work);
        const long double Factor = Crest(Signal);
        if (Factor < Best) {
            Best = Factor;
            Phases = Trial;
        }
    }
    return Phases;
}

TSweepPlan PlanSweep(const TSweepSettings& Settings) {
    TSweepPlan Plan;
    Plan.Sampling = Settings.Sampling;
    Plan.Length = SweepLength(Settings.Sampling);
    const long double BinHz = static_cast<long double>(Settings.Sampling) / Plan.Length;
    const long double Top = std::min<long double>(Settings.To, SweepBandTop(Settings.Sampling));
    for (std::size_t i = 0;; ++i) {
        const long double Hz = Settings.From * std::exp2(static_cast<long double>(i) / Settings.Density);
        if (Hz > Top * (1 + 1e-12L)) break;
        const auto Bin = static_cast<std::size_t>(std::llround(Hz / BinHz));
        if (Bin < 1 || Bin >= Plan.Length / 2) continue;
        if (Plan.Bins.empty() || Plan.Bins.back() != Bin) Plan.Bins.push_back(Bin);
    }

    Plan.Phases = LowCrestPhases(Plan.Bins);
    TDataVector Work;
    Plan.CrestFactor = Crest(Synthesise(Plan.Length, Plan.Bins, Plan.Phases, Work));
    return Plan;
}

TDataVector SweepTable(const TSweepPlan& Plan, long double Peak) {
    TDataVector Work;
    TDataVector Signal = Synthesise(Plan.Length, Plan.Bins, Plan.Phases, Work);
    long double Max = 0;
    for (const long double x : Signal) Max = std::max(Max, std::fabs(x));
    if (Max > 0)
        for (long double& x : Signal) x *= Peak / Max;
    return Signal;
}
