#include "uSweepStimulus.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <mutex>
#include <numbers>

#include "uReadBins.h"
#include "uRealTransform.h"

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
// Plans kept in memory (see PlanSweep).
constexpr std::size_t MaxKeptPlans = 8;

// Time signal of unit-amplitude tones at Bins with Phases, by one inverse
// real transform of Work's length N: x_n = Σ cos(2π·b·n/N + φ).
TDataVector Synthesise(const std::vector<std::size_t>& Bins, const std::vector<long double>& Phases,
                       TRealTransform& Work) {
    std::complex<double>* const Spectrum = Work.Spectrum();
    std::fill_n(Spectrum, Work.Points(), std::complex<double>());
    for (std::size_t i = 0; i < Bins.size(); ++i) Spectrum[Bins[i]] = std::polar(0.5, double(Phases[i]));
    Work.Inverse();
    return TDataVector(Work.Signal(), Work.Signal() + Work.Length());
}

// The plans made, by their settings: the most recently asked for last, at
// most MaxKeptPlans of them (some 20 KB each).
class TKeptPlans {
  public:
    std::shared_ptr<const TSweepPlan> Find(const TSweepSettings& Settings) {
        const std::lock_guard<std::mutex> Lock(FLock);
        const auto Where = std::find_if(FPlans.begin(), FPlans.end(),
                                        [&](const TEntry& Entry) { return Same(Entry.Settings, Settings); });
        if (Where == FPlans.end()) return nullptr;
        std::rotate(Where, Where + 1, FPlans.end());
        return FPlans.back().Plan;
    }
    // Two threads that planned the same settings at once keep the first.
    void Keep(const TSweepSettings& Settings, std::shared_ptr<const TSweepPlan> Plan) {
        const std::lock_guard<std::mutex> Lock(FLock);
        if (std::any_of(FPlans.begin(), FPlans.end(),
                        [&](const TEntry& Entry) { return Same(Entry.Settings, Settings); }))
            return;
        if (FPlans.size() == MaxKeptPlans) FPlans.erase(FPlans.begin());
        FPlans.push_back({Settings, std::move(Plan)});
    }

  private:
    struct TEntry {
        TSweepSettings Settings;
        std::shared_ptr<const TSweepPlan> Plan;
    };
    static bool Same(const TSweepSettings& A, const TSweepSettings& B) {
        return A.Sampling == B.Sampling && A.From == B.From && A.To == B.To && A.Density == B.Density;
    }
    std::mutex FLock;
    std::vector<TEntry> FPlans;
};

TKeptPlans& KeptPlans() {
    static TKeptPlans Plans;
    return Plans;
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
    TRealTransform Work(Tuning);
    TDataVector Signal = Synthesise(Bins, Phases, Work);
    long double Best = CrestFactor(Signal);
    std::vector<long double> Trial = Phases;
    for (int Round = 0; Round < ClipRounds && K > 1; ++Round) {
        long double Power = 0;
        for (const long double x : Signal) Power += x * x;
        const long double Rms = std::sqrt(Power / static_cast<long double>(Tuning));
        const long double Level = ClipCrest * Rms;
        for (std::size_t n = 0; n < Tuning; ++n)
            Work.Signal()[n] = static_cast<double>(std::clamp(Signal[n], -Level, Level));
        Work.Forward();
        // The forward transform (sign −1): bin b of cos(2πbn/N + φ) has phase φ.
        for (std::size_t k = 0; k < K; ++k) Trial[k] = std::arg(Work.Spectrum()[Bins[k]]);
        Signal = Synthesise(Bins, Trial, Work);
        const long double Factor = CrestFactor(Signal);
        if (Factor < Best) {
            Best = Factor;
            Phases = Trial;
        }
    }
    return Phases;
}

TSweepPlan MakeSweepPlan(const TSweepSettings& Settings) {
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
    TRealTransform Table(Plan.Length);
    Plan.CrestFactor = CrestFactor(Synthesise(Plan.Bins, Plan.Phases, Table));
    return Plan;
}

std::shared_ptr<const TSweepPlan> FindSweepPlan(const TSweepSettings& Settings) {
    return KeptPlans().Find(Settings);
}

TSweepPlan PlanSweep(const TSweepSettings& Settings) {
    if (const auto Kept = FindSweepPlan(Settings)) return *Kept;
    auto Made = std::make_shared<const TSweepPlan>(MakeSweepPlan(Settings));
    KeptPlans().Keep(Settings, Made);
    return *Made;
}

TDataVector SweepTable(const TSweepPlan& Plan, long double Peak) {
    TRealTransform Work(Plan.Length);
    TDataVector Signal = Synthesise(Plan.Bins, Plan.Phases, Work);
    ScaleToPeak(Signal, Peak);
    return Signal;
}

long double CrestFactor(const TDataVector& Signal) {
    long double Peak = 0, Power = 0;
    for (const long double x : Signal) {
        Peak = std::max(Peak, std::fabs(x));
        Power += x * x;
    }
    return Power > 0 ? Peak / std::sqrt(Power / static_cast<long double>(Signal.size())) : 0;
}

void ScaleToPeak(TDataVector& Signal, long double Peak) {
    long double Max = 0;
    for (const long double x : Signal) Max = std::max(Max, std::fabs(x));
    if (Max > 0)
        for (long double& x : Signal) x *= Peak / Max;
}
