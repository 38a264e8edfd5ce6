/*
 * Takes two-channel sample streams, cuts them into whole periods and averages a complex ratio per
 * tone, either the inputs' own ratio (Bridged) or the impedance derived from it (Measuring).
 * Samples pass from Feed through ProcessPeriod to Accumulate, whose running means and squares both
 * stages share, so a calibration must be accepted before Begin clears them. The calibration
 * survives Begin and is replaced by AcceptCalibration or UseCalibration. RefResistor and Swap are
 * read afresh for each period, so changing either within a stage would average unlike values
 * together.
 */
#include "uSweepEstimator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "uComplex.h"
#include "uFloatToEng.h"
#include "uToneCalibrator.h"

namespace {

// A tone's spectrum on the driven input below this fraction of full scale
// (times the period length) is no signal: far below the 16-bit step.
constexpr long double MinToneLevel = 1e-7L;
// Tones on each side whose period-to-period scatter is pooled into a point's
// uncertainty (at 1/24 octave: a sixth of an octave each way).
constexpr std::size_t PooledTones = 4;
// A sample at or beyond this fraction of full scale is taken as clipped.
constexpr long double SaturationLevel = 0.999L;

}  // namespace

// Ratios of one with zero variance let measuring start before any calibration, as if both inputs
// were identical. The initialisers read FPlan, not the moved-from Plan, which works because FPlan
// is declared first.
TSweepEstimator::TSweepEstimator(TSweepPlan Plan)
    : FPlan(std::move(Plan)),
      FCalibration(FPlan.Bins.size(), TComplex{1, 0}),
      FCalibrationVariance(FPlan.Bins.size(), 0) {
    Begin(TSweepStage::Measuring);
}

// Also discards a partly collected period, so no period mixes samples from before and after the
// change of stage. The means must restart at zero because Accumulate builds on them from n = 1.
void TSweepEstimator::Begin(TSweepStage Stage) {
    FStage = Stage;
    FPending[0].clear();
    FPending[1].clear();
    FPeriods = 0;
    FBadPeriods = 0;
    FSaturated = 0;
    FBadReason.clear();
    FMean.assign(FPlan.Bins.size(), TComplex{});
    FSquares.assign(FPlan.Bins.size(), 0);
}

void TSweepEstimator::Feed(const TDataMatrix& Block) {
    if (Block.size() < 2) return;
    const std::size_t N = FPlan.Length;
    std::size_t Taken = 0;
    const std::size_t Count = std::min(Block[0].size(), Block[1].size());
    while (Taken < Count) {
        // Takes only what completes the current period; the rest waits for the next pass or call.
        // With N = 65536 and 60000 samples pending, a block of 10000 gives 5536 to finish the
        // period, then 4464 to begin the next.
        const std::size_t Part = std::min(N - FPending[0].size(), Count - Taken);
        for (std::size_t c = 0; c < 2; ++c)
            FPending[c].insert(FPending[c].end(), Block[c].begin() + static_cast<std::ptrdiff_t>(Taken),
                               Block[c].begin() + static_cast<std::ptrdiff_t>(Taken + Part));
        Taken += Part;
        if (FPending[0].size() == N) {
            ProcessPeriod(FPending[0], FPending[1]);
            FPending[0].clear();
            FPending[1].clear();
        }
    }
}

void TSweepEstimator::ProcessPeriod(const TDataVector& Left, const TDataVector& Right) {
    const std::size_t N = FPlan.Length;
    if (Left.size() != N || Right.size() != N) return;
    const TDataVector* Channels[2] = {&Left, &Right};
    if (DropClipped)
        for (const TDataVector* Channel : Channels)
            for (const long double x : *Channel)
                if (std::fabs(x) >= SaturationLevel) {
                    // One clipped sample distorts the spectrum at every tone, so the whole period
                    // goes. It is counted apart from the bad periods and does not by itself
                    // invalidate a calibration.
                    ++FSaturated;
                    return;
                }
    if (FTransform.Length() != N) FTransform = TRealTransform(N);
    FTransform.Forward(*Channels[Swap ? 1 : 0]);
    // The same transform object serves both channels, so the driven tones are copied out before
    // the second Forward overwrites them.
    FDriven.resize(FPlan.Bins.size());
    for (std::size_t i = 0; i < FPlan.Bins.size(); ++i) FDriven[i] = FTransform.Point(FPlan.Bins[i], -1);
    FTransform.Forward(*Channels[Swap ? 0 : 1]);
    // The transform's sums grow with the number of samples, so the floor does too: 0.0065536 for N
    // = 65536.
    const long double Floor = MinToneLevel * static_cast<long double>(N);
    std::vector<TComplex> Values(FPlan.Bins.size());
    for (std::size_t i = 0; i < FPlan.Bins.size(); ++i) {
        const TComplex U = FDriven[i];
        const TComplex V = FTransform.Point(FPlan.Bins[i], -1);
        // A weak junction signal is rejected only when bridged; when measuring it is what a large
        // impedance produces.
        if (std::sqrt(CSqrAbs(U)) < Floor ||
            (FStage == TSweepStage::Bridged && std::sqrt(CSqrAbs(V)) < Floor)) {
            ++FBadPeriods;
            FBadReason = "no signal at " + FloatToEng(static_cast<double>(FPlan.Frequency(i))) + "Hz";
            return;
        }
        // When measuring, dividing by the calibration cancels the inputs' gain and phase before
        // the divider formula. With RefResistor 10 and r = 0.25, Zx = 10 · 0.75 / 0.25 = 30 ohms.
        // An r of one gives zero ohms, a legitimate short, so zero is refused only for bridged
        // ratios, which later serve as divisors.
        TComplex Ratio = CDiv(V, U);
        if (FStage == TSweepStage::Measuring) {
            const TComplex R = CDiv(Ratio, FCalibration[i]);
            // Zx = Rref·(1 − r)/r; r = 0 (an open) has no finite value.
            Ratio = CScale(CDiv(CSub(TComplex{1, 0}, R), R), RefResistor);
        }
        if (!CIsFinite(Ratio) || (Ratio.Re == 0 && Ratio.Im == 0 && FStage == TSweepStage::Bridged)) {
            ++FBadPeriods;
            FBadReason = "no finite ratio at " + FloatToEng(static_cast<double>(FPlan.Frequency(i))) + "Hz";
            return;
        }
        Values[i] = Ratio;
    }
    // Reached only when every tone passed, so a rejected period changes no mean and one period
    // count holds for all tones.
    Accumulate(Values);
}

void TSweepEstimator::Accumulate(const std::vector<TComplex>& Values) {
    ++FPeriods;
    const long double n = static_cast<long double>(FPeriods);
    for (std::size_t i = 0; i < Values.size(); ++i) {
        const TComplex Delta = CSub(Values[i], FMean[i]);
        FMean[i] = CAdd(FMean[i], CScale(Delta, 1 / n));
        const TComplex After = CSub(Values[i], FMean[i]);
        // The deviations before and after the mean moves are multiplied, so no past values need
        // storing. For 2 then 4 the mean goes from 2 to 3 and the sum grows by 2 · 1 = 2, which
        // equals 1 + 1 about the final mean.
        FSquares[i] += Delta.Re * After.Re + Delta.Im * After.Im;
    }
}

bool TSweepEstimator::CalibrationValid(std::string& Error) const {
    if (FBadPeriods > 0) {
        Error = FBadReason;
        return false;
    }
    if (FPeriods == 0) {
        Error = FSaturated > 0 ? "the input saturated; lower the level" : "no whole period was taken";
        return false;
    }
    return true;
}

bool TSweepEstimator::AcceptCalibration(std::string& Error) {
    // Outside the bridged stage FMean holds impedances, not ratios. The stage stays Bridged
    // afterwards; the caller starts measuring with Begin.
    if (FStage != TSweepStage::Bridged || !CalibrationValid(Error)) return false;
    FCalibration = FMean;
    FCalibrationVariance = PooledVariance();
    for (std::size_t i = 0; i < FCalibration.size(); ++i) FCalibrationVariance[i] /= CSqrAbs(FCalibration[i]);
    return true;
}

TToneRatios TSweepEstimator::CalibrationRatios() const {
    TToneRatios Result;
    for (std::size_t i = 0; i < FCalibration.size(); ++i) {
        // The estimator's ratio is the junction's over the driven end's.
        const TComplex H = Swap ? CDiv(TComplex{1, 0}, FCalibration[i]) : FCalibration[i];
        Result.Freq.push_back(FPlan.Frequency(i));
        Result.Ratio.push_back(H);
        // Inverting a ratio leaves its relative variance unchanged to first order, so scaling by
        // the squared magnitude of H is right for either Swap.
        Result.Variance.push_back(FCalibrationVariance[i] * CSqrAbs(H));
    }
    return Result;
}

bool TSweepEstimator::UseCalibration(const TToneRatios& Ratios, std::string& Error) {
    const std::size_t K = Ratios.Freq.size();
    // Equal neighbouring frequencies are refused too, since the interpolation weights divide by
    // their differences.
    if (K == 0 || Ratios.Ratio.size() != K || (!Ratios.Variance.empty() && Ratios.Variance.size() != K) ||
        std::adjacent_find(Ratios.Freq.begin(), Ratios.Freq.end(), std::greater_equal<>()) !=
            Ratios.Freq.end()) {
        Error = "the sweep calibration is malformed";
        return false;
    }
    const auto Variance = [&](std::size_t k) {
        const long double V = Ratios.Variance.empty() ? 0 : Ratios.Variance[k];
        return std::isfinite(V) ? V / CSqrAbs(Ratios.Ratio[k]) : 0;
    };
    std::vector<TComplex> Calibration(FPlan.Bins.size());
    std::vector<long double> RelativeVariance(FPlan.Bins.size());
    for (std::size_t i = 0; i < FPlan.Bins.size(); ++i) {
        const long double Hz = FPlan.Frequency(i);
        const long double Tolerance = 1e-9L * Hz;
        // Searching from just below Hz lets a tone that differs only by rounding count as a match.
        // Otherwise k is the first calibrated tone above Hz and k − 1 the last below.
        const auto Above = std::lower_bound(Ratios.Freq.begin(), Ratios.Freq.end(), Hz - Tolerance);
        if (Above == Ratios.Freq.end() || (Above == Ratios.Freq.begin() && *Above > Hz + Tolerance)) {
            Error = "the sweep calibration does not reach " + FloatToEng(static_cast<double>(Hz)) + "Hz";
            return false;
        }
        const auto k = static_cast<std::size_t>(Above - Ratios.Freq.begin());
        TComplex H = Ratios.Ratio[k];
        long double V = Variance(k);
        if (*Above > Hz + Tolerance) {
            // Gain and phase on the parabola through the calibrated tones
            // either side and the next one above (at the top: below): exact
            // for the inputs' skew (a pure delay), and for the curvature of
            // their high-passes far below the target.
            const std::size_t First = K < 3 ? 0 : std::min(k - 1, K - 3);
            const std::size_t Count = std::min<std::size_t>(3, K);
            const TComplex Middle = Ratios.Ratio[First + Count / 2];
            long double Gain = 0, Phase = 0;
            for (std::size_t a = First; a < First + Count; ++a) {
                long double Weight = 1;
                for (std::size_t b = First; b < First + Count; ++b)
                    if (b != a) Weight *= (Hz - Ratios.Freq[b]) / (Ratios.Freq[a] - Ratios.Freq[b]);
                // Phases are taken relative to the middle tone, so a wrap at ±180° between
                // neighbours does not spoil the weighted sum; the middle's own phase is added back
                // afterwards.
                const TComplex Turn = CDiv(Ratios.Ratio[a], Middle);
                Gain += Weight * std::sqrt(CSqrAbs(Ratios.Ratio[a]));
                Phase += Weight * std::atan2(Turn.Im, Turn.Re);
                V = std::max(V, Variance(a));
            }
            Phase += std::atan2(Middle.Im, Middle.Re);
            H = TComplex{Gain * std::cos(Phase), Gain * std::sin(Phase)};
        }
        if (!CIsFinite(H) || (H.Re == 0 && H.Im == 0)) {
            Error =
                "the sweep calibration has no finite ratio at " + FloatToEng(static_cast<double>(Hz)) + "Hz";
            return false;
        }
        // Back to the junction's over the driven end's.
        Calibration[i] = Swap ? CDiv(TComplex{1, 0}, H) : H;
        RelativeVariance[i] = V;
    }
    // Stored only after every tone succeeded, so a failure leaves the previous calibration in use.
    FCalibration = std::move(Calibration);
    FCalibrationVariance = std::move(RelativeVariance);
    return true;
}

std::string TSweepEstimator::CalibrationRange() const {
    // The ratios come from the forward transform's points as they are, so
    // their phase is the usual one.
    return FCalibration.empty() ? "no tones" : RatioRangeText(FCalibration, 1);
}

std::string TSweepEstimator::CalibrationSummary(const std::string& Name) const {
    return Name + ": " + CalibrationRange() + ".";
}

std::vector<long double> TSweepEstimator::PooledVariance() const {
    const std::size_t K = FMean.size();
    std::vector<long double> Result(K, std::numeric_limits<long double>::quiet_NaN());
    if (FPeriods < 2) return Result;
    const long double n = static_cast<long double>(FPeriods);
    for (std::size_t i = 0; i < K; ++i) {
        // The window shrinks at the ends of the band: tone 1 pools tones 0 to 5, and the sum is
        // divided by that actual count.
        const std::size_t First = i >= PooledTones ? i - PooledTones : 0;
        const std::size_t Last = std::min(K - 1, i + PooledTones);
        long double Sum = 0;
        for (std::size_t j = First; j <= Last; ++j) Sum += FSquares[j];
        // Dividing by n − 1 gives the variance of one period, and by n again that of the mean: an
        // average sum of 8 over five periods gives 8 / 4 / 5 = 0.4.
        Result[i] = Sum / static_cast<long double>(Last - First + 1) / (n - 1) / n;
    }
    return Result;
}

std::vector<TSweepPoint> TSweepEstimator::Points() const {
    std::vector<TSweepPoint> Result;
    if (FStage != TSweepStage::Measuring || FPeriods == 0) return Result;
    const std::vector<long double> Variance = PooledVariance();
    Result.reserve(FMean.size());
    for (std::size_t i = 0; i < FMean.size(); ++i) {
        // The calibration's own error is the same in every period: its
        // variance adds, through dZ = (R + Z)·dH/H.
        const long double Lever = CSqrAbs(CAdd(TComplex{RefResistor, 0}, FMean[i]));
        Result.push_back(
            {FPlan.Frequency(i), FMean[i], std::sqrt(Variance[i] + Lever * FCalibrationVariance[i])});
    }
    return Result;
}
