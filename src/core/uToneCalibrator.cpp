/*
 * Builds, tone by tone, a weighted mean of the ratio of channel 1 to channel 0 and hands it out
 * with its variance. Start must come first: it fixes the bins and empties the means. ProcessBlock
 * then adds one ratio per bin and block until it returns 1, and Finish judges the means without
 * changing them. FBins, FMeans and the ratios handed out share one index, so entry b is the same
 * tone in each.
 */
#include "uToneCalibrator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "uBlockTransform.h"
#include "uComplex.h"
#include "uReadBins.h"
#include "uReadingFormat.h"

void TToneCalibrator::Start(std::uint32_t Sampling, std::uint32_t BlockSize, std::uint32_t ReadingBlocks) {
    FSampling = Sampling;
    FBlockSize = BlockSize;
    FReadingBlocks = ReadingBlocks;
    FBins = MeasurementReadBins(Sampling, BlockSize);
    FMeans.assign(FBins.size(), {});
    FFrames = 0;
}

std::int32_t TToneCalibrator::ProcessBlock(TDataMatrix& Block) {
    // A block turned away here adds no frames, so it brings the capture no nearer its end.
    if (!IsMeasurableBlock(Block, FSampling) || Block[0].size() != FBlockSize || FBins.empty()) return 0;
    // A bin whose U is 0 gets weight 0, which Add ignores; its count stays behind and Finish
    // reports that tone.
    ReadBlockBins(Block, FBins, FU, FV);
    // Least squares of V = r·U over the blocks: the ratio weighted by |U|².
    for (std::size_t b = 0; b < FBins.size(); ++b) FMeans[b].Add(CDiv(FV[b], FU[b]), CSqrAbs(FU[b]));
    FFrames += FBlockSize;
    // With 4096-sample blocks at 48000 Hz the second is full after 12 blocks (49152 frames).
    return FFrames >= FSampling || KnownForTheReading() ? 1 : 0;
}

bool TToneCalibrator::KnownForTheReading() const {
    if (FReadingBlocks == 0) return false;
    // For a reading of 3 blocks Needed is 12, and an effective count of 11.5 is enough.
    const long double Needed = ReadingFactor * FReadingBlocks;
    // To the nearest block: blocks of nearly equal weight count a little
    // under their number.
    return std::all_of(FMeans.begin(), FMeans.end(), [Needed](const TWeightedComplexMean& Mean) {
        return Mean.EffectiveCount() + 0.5L >= Needed;
    });
}

bool TToneCalibrator::Finish(TToneRatios& Ratios, std::string& Error) const {
    if (FFrames == 0) {
        Error = "no block";
        return false;
    }
    // Filled aside, so Ratios keeps its old content when a later tone fails.
    TToneRatios Result;
    for (std::size_t b = 0; b < FBins.size(); ++b) {
        const long double Freq = BinFrequency(FBins[b], FBlockSize, FSampling);
        const TComplex R = FMeans[b].Mean();
        // Two inputs on one signal give the same ratio block after block; a
        // ratio that scatters by more than MaxScatter is noise.
        const bool Steady =
            FMeans[b].Count() >= 2 && FMeans[b].VarianceOfMean() < MaxScatter * MaxScatter * CSqrAbs(R);
        // Steady asks for two blocks because VarianceOfMean is 0 for a single one, which would
        // pass as no scatter at all. The negated comparison refuses a NaN too.
        if (!Steady || !CIsFinite(R) || !(CSqrAbs(R) > 0)) {
            Error = "no signal at " + FormatReadingValue(Freq, "Hz", 3);
            return false;
        }
        Result.Freq.push_back(Freq);
        Result.Ratio.push_back(R);
        Result.Variance.push_back(FMeans[b].VarianceOfMean());
    }
    Ratios = std::move(Result);
    return true;
}

std::string TToneCalibrator::Summary(const TToneRatios& Ratios) {
    return "Tone calibration: " + RangeText(Ratios) + ".";
}

std::string TToneCalibrator::RangeText(const TToneRatios& Ratios) {
    // The transform's sign makes the stored phase the negative of the usual
    // one.
    return RatioRangeText(Ratios.Ratio, -1);
}

std::string RatioRangeText(const std::vector<TComplex>& Ratios, long double PhaseSign) {
    // The infinities give way to the first ratio; an empty list would leave them in the text.
    long double GainMin = INFINITY, GainMax = -INFINITY, PhaseMin = INFINITY, PhaseMax = -INFINITY;
    for (const TComplex& R : Ratios) {
        const long double Gain = std::hypot(R.Re, R.Im);
        // The sign goes in before the extremes are taken, so minimum and maximum stay in order. A
        // ratio of 0.6 + 0.8j with PhaseSign −1 has gain 1 and phase −53.13°.
        const long double Phase = PhaseSign * std::atan2(R.Im, R.Re) * 180 / std::numbers::pi_v<long double>;
        GainMin = std::min(GainMin, Gain);
        GainMax = std::max(GainMax, Gain);
        PhaseMin = std::min(PhaseMin, Phase);
        PhaseMax = std::max(PhaseMax, Phase);
    }
    // A phase that rounds to zero is "+0.00°", not "−0.00°".
    const auto Signed = [](long double X) {
        const long double Rounded = std::nearbyint(X * 100) / 100;
        return (Rounded < 0 ? "\u2212" : "+") + FormatFixed(std::fabs(Rounded), 2) + "\u00B0";
    };
    return "gain " + FormatFixed(GainMin, 4) + "\u2026" + FormatFixed(GainMax, 4) + ", phase " +
           Signed(PhaseMin) + "\u2026" + Signed(PhaseMax);
}

bool ToneRatiosMatch(const TToneRatios& Ratios, std::uint32_t Sampling, std::uint32_t BlockSize) {
    const std::vector<std::size_t> Bins = MeasurementReadBins(Sampling, BlockSize);
    // The sizes are compared first because the loop indexes Freq by the bins' count.
    if (Ratios.Freq.size() != Bins.size() || Ratios.Ratio.size() != Bins.size()) return false;
    for (std::size_t b = 0; b < Bins.size(); ++b) {
        const long double Want = BinFrequency(Bins[b], BlockSize, Sampling);
        // The tolerance is relative, 1 µHz at 1 kHz, and written so that a NaN frequency does not
        // match.
        if (!(std::fabs(Ratios.Freq[b] - Want) <= 1e-9L * Want)) return false;
    }
    return true;
}
