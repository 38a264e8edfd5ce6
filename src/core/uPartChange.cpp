#include "uPartChange.h"

#include <algorithm>
#include <cmath>

#include "uComplex.h"

namespace {

// A step is |Δ|² this many times the noise's (|Δ| a hundred times its
// typical size): noise exceeds it at one bin with probability e^-10000, a new
// part passes it at once.
constexpr long double StepFactor = 1e4L;
// And a step is at least this relative change of the ratio: a level step
// of the mixer leaves a trace of the inputs' residual mismatch far below it.
constexpr long double MinRelativeStep = 1e-3L;
// The window tells its own noise from its neighbours' differences when it
// has this many: the lower third of them, below the one or two a step makes.
constexpr std::size_t OwnNoiseDifferences = 4;

long double LowerThird(std::vector<long double> Values) {
    if (Values.empty()) return 0;
    const auto At = Values.begin() + static_cast<std::ptrdiff_t>((Values.size() - 1) / 3);
    std::nth_element(Values.begin(), At, Values.end());
    return *At;
}

long double Median(std::vector<long double> Values) {
    const auto At = Values.begin() + static_cast<std::ptrdiff_t>(Values.size() / 2);
    std::nth_element(Values.begin(), At, Values.end());
    return *At;
}

}  // namespace

TBlockRun WholePartRun(const std::vector<std::vector<TComplex>>& Ratios,
                       const std::vector<long double>& BlockVariance) {
    const std::size_t Blocks = Ratios.size();
    TBlockRun Whole{0, Blocks, false};
    if (Blocks < 2) return Whole;
    const std::size_t Bins = Ratios.front().size();
    // Per bin: |Δ|² of each pair of neighbours, and the noise's |Δ|².
    std::vector<std::vector<long double>> Steps(Bins);
    std::vector<long double> Noise(Bins, 0);
    for (std::size_t b = 0; b < Bins; ++b) {
        for (std::size_t i = 0; i + 1 < Blocks; ++i) {
            const TComplex Delta = CSub(Ratios[i + 1][b], Ratios[i][b]);
            Steps[b].push_back(CIsFinite(Delta) ? CSqrAbs(Delta) : NAN);
        }
        std::vector<long double> Finite;
        for (long double Step : Steps[b])
            if (std::isfinite(Step)) Finite.push_back(Step);
        // Two blocks' difference has twice one block's variance.
        if (Finite.size() >= OwnNoiseDifferences)
            Noise[b] = LowerThird(Finite);
        else if (b < BlockVariance.size() && std::isfinite(BlockVariance[b]))
            Noise[b] = 2 * BlockVariance[b];
    }
    // A step between blocks i and i + 1: at most of the bins that can tell.
    std::vector<std::size_t> Cuts;
    for (std::size_t i = 0; i + 1 < Blocks; ++i) {
        std::vector<long double> Scores;
        for (std::size_t b = 0; b < Bins; ++b) {
            if (!(Noise[b] > 0) || !std::isfinite(Steps[b][i])) continue;
            const long double Size = std::max(CSqrAbs(Ratios[i][b]), CSqrAbs(Ratios[i + 1][b]));
            const bool Large = Steps[b][i] > MinRelativeStep * MinRelativeStep * Size;
            Scores.push_back(Large ? Steps[b][i] / Noise[b] : 0);
        }
        if (!Scores.empty() && Median(Scores) > StepFactor) Cuts.push_back(i + 1);
    }
    if (Cuts.empty()) return Whole;
    // The runs between the steps: the last when it is long enough, else the longest.
    TBlockRun Chosen{Cuts.back(), Blocks, true};
    if (Chosen.End - Chosen.First >= MinRunBlocks) return Chosen;
    std::size_t Begin = 0;
    Cuts.push_back(Blocks);
    for (std::size_t Cut : Cuts) {
        if (Cut - Begin >= Chosen.End - Chosen.First) Chosen = {Begin, Cut, true};
        Begin = Cut;
    }
    return Chosen;
}
