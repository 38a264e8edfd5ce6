#include "uPreciseStimulus.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include "uReadBins.h"
#include "uSweepStimulus.h"

namespace {

// Tones per octave aimed at; a target whose neighbourhood holds no bin free
// of products and hum is left out, and four aimed keep at least three.
constexpr long double TargetDensity = 4;
// A target takes the nearest free bin within this fraction of an octave.
constexpr long double SearchOctaves = 1.0L / 8;

// Calls Visit(order, cycles) for every product of order 2 and 3 that holds
// tone B and otherwise only tones of Earlier (B not among them), each once;
// stops early when Visit returns true and then returns true itself.
template <class TVisit>
bool AnyProductWith(std::size_t B, const std::vector<std::size_t>& Earlier, TVisit&& Visit) {
    const auto b = static_cast<long long>(B);
    if (Visit(2, 2 * b) || Visit(3, 3 * b)) return true;
    for (std::size_t i = 0; i < Earlier.size(); ++i) {
        const auto a = static_cast<long long>(Earlier[i]);
        if (Visit(2, b + a) || Visit(2, b - a)) return true;
        if (Visit(3, 2 * b + a) || Visit(3, 2 * b - a) || Visit(3, b + 2 * a) || Visit(3, b - 2 * a))
            return true;
        for (std::size_t j = i + 1; j < Earlier.size(); ++j) {
            const auto c = static_cast<long long>(Earlier[j]);
            if (Visit(3, b + a + c) || Visit(3, b + a - c) || Visit(3, b - a + c) || Visit(3, b - a - c))
                return true;
        }
    }
    return false;
}

// The tones chosen so far and the bins their products reach.
class TToneSet {
  public:
    explicit TToneSet(std::size_t Length)
        : FLength(Length), FTone(Length / 2 + 1), FProduct(Length / 2 + 1) {}

    // Whether B can join: no product of the tones on it, and none of the
    // products it makes with them on a tone or on itself.
    bool Fits(std::size_t B) const {
        if (FTone[B] || FProduct[B]) return false;
        return !AnyProductWith(B, FBins, [&](int, long long Cycles) {
            const std::size_t Bin = FoldBin(Cycles, FLength);
            return FTone[Bin] || Bin == B;
        });
    }
    void Add(std::size_t B) {
        AnyProductWith(B, FBins, [&](int, long long Cycles) {
            FProduct[FoldBin(Cycles, FLength)] = true;
            return false;
        });
        FTone[B] = true;
        FBins.push_back(B);
    }
    std::vector<std::size_t> Sorted() const {
        std::vector<std::size_t> Bins = FBins;
        std::sort(Bins.begin(), Bins.end());
        return Bins;
    }

  private:
    std::size_t FLength;
    std::vector<bool> FTone, FProduct;
    std::vector<std::size_t> FBins;
};

// Unit-amplitude tones at the plan's bins and phases over one period,
// x_n = Σ cos(2π·b·n/N + φ), from one cosine table indexed exactly by b·n mod N.
TDataVector Synthesise(const TPrecisePlan& Plan) {
    const std::size_t N = Plan.Length;
    const long double TwoPi = 2 * std::numbers::pi_v<long double>;
    TDataVector Cos(N), Sin(N);
    for (std::size_t m = 0; m < N; ++m) {
        Cos[m] = std::cos(TwoPi * static_cast<long double>(m) / static_cast<long double>(N));
        Sin[m] = std::sin(TwoPi * static_cast<long double>(m) / static_cast<long double>(N));
    }
    TDataVector Signal(N, 0);
    for (std::size_t k = 0; k < Plan.Bins.size(); ++k) {
        const long double C = std::cos(Plan.Phases[k]), S = std::sin(Plan.Phases[k]);
        std::size_t m = 0;
        for (std::size_t n = 0; n < N; ++n) {
            Signal[n] += C * Cos[m] - S * Sin[m];
            m = (m + Plan.Bins[k]) % N;
        }
    }
    return Signal;
}

}  // namespace

long double TPrecisePlan::Frequency(std::size_t Index) const {
    return BinFrequency(Bins[Index], static_cast<std::uint32_t>(Length), Sampling);
}

const std::vector<std::uint32_t>& PreciseTestFrequencies() {
    static const std::vector<std::uint32_t> Frequencies = {100, 120, 1000, 10000, 100000};
    return Frequencies;
}

bool IsPreciseRate(std::uint32_t Sampling) {
    return Sampling % PreciseBinHz == 0 && SweepBandTop(Sampling) >= 10000;
}

bool IsHumGuardBin(std::size_t Bin) {
    const std::size_t Hz = Bin * PreciseBinHz;
    for (const std::uint32_t Family : HumFamiliesHz) {
        const std::size_t Harmonic = (Hz + Family / 2) / Family;  // the nearest
        if (Harmonic >= 1 && Harmonic * Family <= HumGuardTopHz &&
            (Hz > Harmonic * Family ? Hz - Harmonic * Family : Harmonic * Family - Hz) <= PreciseBinHz)
            return true;
    }
    return false;
}

std::size_t FoldBin(long long Cycles, std::size_t Length) {
    const auto N = static_cast<unsigned long long>(Length);
    const unsigned long long Folded = static_cast<unsigned long long>(std::llabs(Cycles)) % N;
    return static_cast<std::size_t>(2 * Folded > N ? N - Folded : Folded);
}

std::vector<std::uint8_t> ProductOrders(const std::vector<std::size_t>& Bins, std::size_t Length) {
    std::vector<std::uint8_t> Orders(Length / 2 + 1, 0);
    std::vector<std::size_t> Earlier;
    for (const std::size_t B : Bins) {
        AnyProductWith(B, Earlier, [&](int Order, long long Cycles) {
            std::uint8_t& Slot = Orders[FoldBin(Cycles, Length)];
            if (Slot == 0 || Order < Slot) Slot = static_cast<std::uint8_t>(Order);
            return false;
        });
        Earlier.push_back(B);
    }
    return Orders;
}

TPrecisePlan PlanPreciseStimulus(std::uint32_t Sampling) {
    TPrecisePlan Plan;
    if (!IsPreciseRate(Sampling)) return Plan;
    Plan.Sampling = Sampling;
    Plan.Length = Sampling / PreciseBinHz;
    const auto Top = static_cast<std::size_t>(std::floor(SweepBandTop(Sampling) / PreciseBinHz));
    TToneSet Tones(Plan.Length);
    // The test frequencies first: they make no product on one another.
    for (const std::uint32_t Hz : PreciseTestFrequencies())
        if (Hz / PreciseBinHz <= Top) Tones.Add(Hz / PreciseBinHz);
    // Then the log-spaced targets from the lowest bin up, each on the
    // nearest bin that fits (the lower of two at the same distance).
    for (long double Target = 1; Target <= static_cast<long double>(Top) * (1 + 1e-12L);
         Target *= std::exp2(1 / TargetDensity)) {
        const auto Low =
            static_cast<std::size_t>(std::max(1.0L, std::ceil(Target * std::exp2(-SearchOctaves))));
        const auto High =
            std::min(Top, static_cast<std::size_t>(std::floor(Target * std::exp2(SearchOctaves))));
        if (Low > High) continue;
        const auto Centre = std::clamp(static_cast<std::size_t>(std::llround(Target)), Low, High);
        for (std::size_t Step = 0; Centre - Low >= Step || High - Centre >= Step; ++Step) {
            if (Centre - Low >= Step && !IsHumGuardBin(Centre - Step) && Tones.Fits(Centre - Step)) {
                Tones.Add(Centre - Step);
                break;
            }
            if (Step > 0 && High - Centre >= Step && !IsHumGuardBin(Centre + Step) &&
                Tones.Fits(Centre + Step)) {
                Tones.Add(Centre + Step);
                break;
            }
        }
    }
    Plan.Bins = Tones.Sorted();
    Plan.Phases = LowCrestPhases(Plan.Bins);
    Plan.CrestFactor = CrestFactor(Synthesise(Plan));
    return Plan;
}

const TPrecisePlan& PlannedPreciseStimulus(std::uint32_t Sampling) {
    static std::mutex Guard;
    static std::map<std::uint32_t, TPrecisePlan> Planned;
    const std::lock_guard Lock(Guard);
    auto It = Planned.find(Sampling);
    if (It == Planned.end()) It = Planned.emplace(Sampling, PlanPreciseStimulus(Sampling)).first;
    return It->second;
}

TDataVector PreciseStimulusTable(const TPrecisePlan& Plan, long double Peak) {
    TDataVector Signal = Synthesise(Plan);
    ScaleToPeak(Signal, Peak);
    return Signal;
}
