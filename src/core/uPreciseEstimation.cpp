#include "uPreciseEstimation.h"

#include <cmath>

#include "uBlockTransform.h"
#include "uComplex.h"
#include "uImpedanceEstimator.h"
#include "uPartChange.h"
#include "uPreciseStimulus.h"
#include "uReadBins.h"
#include "uReadingFormat.h"
#include "uToneCalibrator.h"
#include "uWindowQuality.h"

namespace {

// A window's own block-to-block variance this many times that of the
// windows before it starts the pool anew. Two blocks give it two degrees of
// freedom, exceeded by chance with probability e^-10.
constexpr long double NewScatterFactor = 10;

// The correction's gain |dZx/dZm| at Z, taken numerically: the factor by
// which it scales the scatter of the point.
long double CorrectionGain(const TImpedanceCorrection& Correction, std::size_t Bin, long double Freq,
                           TComplex Z, TComplex Corrected) {
    const long double Step = 1e-6L * std::max(std::hypot(Z.Re, Z.Im), 1e-12L);
    const TComplex Moved = Correction.Correct(Bin, Freq, {Z.Re + Step, Z.Im});
    const long double Gain = std::hypot(Moved.Re - Corrected.Re, Moved.Im - Corrected.Im) / Step;
    return std::isfinite(Gain) ? Gain : 1;
}

}  // namespace

void TPreciseEstimation::Clear(std::uint32_t Sampling, std::uint32_t BlockSize) {
    if (Sampling != FSampling || BlockSize != FBlockSize) {
        FSampling = Sampling;
        FBlockSize = BlockSize;
        FBins = MeasurementReadBins(Sampling, BlockSize);
        FScatter.clear();
        FLastSingle.assign(FBins.size(), std::nullopt);
        FToneNoise.reset();
        if (IsPreciseTableBlock(Sampling, BlockSize)) {
            TPrecisePlan Plan;
            Plan.Sampling = Sampling;
            Plan.Length = BlockSize;
            Plan.Bins = FBins;
            FToneNoise.emplace(Plan);
        }
    }
    FOwnVariance.clear();
    FMeans.assign(FBins.size(), {});
    FCross.assign(FBins.size(), {});
    FBlocks.clear();
    FToneCorrected = false;
    FToneChecked = false;
    FClockCorrected = false;
}

bool TPreciseEstimation::ReadDrifted(const TDataMatrix& Block, double ClockPpm) {
    const double Size = std::fabs(ClockPpm);
    if (!(Size >= MinCorrectedPpm && Size <= MaxCorrectedPpm)) return false;
    if (!FDrifted || FDriftedPpm != ClockPpm || FDrifted->Tones() != FBins.size()) {
        FDrifted.emplace(FBins, FBlockSize, ClockPpm);
        FDriftedPpm = ClockPpm;
    }
    std::vector<TComplex>* Out[2] = {&FU, &FV};
    std::vector<std::complex<long double>> Tones[2];
    for (std::size_t c = 0; c < 2; ++c) {
        Tones[c] = FDrifted->Read(Block[c]);
        if (Tones[c].size() != FBins.size()) return false;
    }
    // The tone A·cos(ωn + φ) reads (N/2)·A·e^(−iφ) on its bin with the
    // exponent sign of ReadBlockBins.
    const long double Half = static_cast<long double>(FBlockSize) / 2;
    for (std::size_t c = 0; c < 2; ++c) {
        Out[c]->resize(FBins.size());
        for (std::size_t b = 0; b < FBins.size(); ++b)
            (*Out[c])[b] = {Half * Tones[c][b].real(), -Half * Tones[c][b].imag()};
    }
    return true;
}

long double TPreciseEstimation::PooledVarianceOfMean(std::size_t B, std::size_t Windows) {
    const TWeightedComplexMean& M = FMeans[B];
    const long double N = M.EffectiveCount();
    if (FScatter.size() != FBins.size()) FScatter.assign(FBins.size(), {});
    std::deque<TScatter>& Scatter = FScatter[B];
    if (M.Count() == 1) return SingleBlockVariance(B, Windows);
    if (!(N > 1) || M.Count() < 2) return 0;
    const TScatter Own{M.VarianceOfMean() * N, N - 1};
    // A window of a few blocks tells its scatter too roughly for an honest
    // uncertainty; the blocks of the windows before it, read the same way,
    // tell it better. A scatter far above theirs (by more than chance gives
    // once in many thousand windows) is a new part or level: the windows
    // before no longer count.
    const auto Pooled = [&Scatter] { return PooledBlockVariance(Scatter); };
    if (!Scatter.empty() && Own.BlockVariance > NewScatterFactor * Pooled()) Scatter.clear();
    Scatter.push_back(Own);
    while (Scatter.size() > std::max<std::size_t>(Windows, 1)) Scatter.pop_front();
    long double Dof = 0;
    for (const TScatter& Window : Scatter) Dof += Window.Dof;
    const long double Variance = Pooled() / N;
    // A scatter told by few blocks is itself uncertain: the mean's error
    // then follows Student's t, whose variance is ν/(ν − 2) times the
    // estimate's (1.29 for the ten blocks of a second of the precise table).
    return Dof > 2 ? Variance * Dof / (Dof - 2) : Variance;
}

long double TPreciseEstimation::SingleBlockVariance(std::size_t B, std::size_t Windows) {
    std::deque<TScatter>& Scatter = FScatter[B];
    const TComplex Now = FMeans[B].Mean();
    if (FLastSingle[B]) {
        // Two blocks' difference has twice one block's variance.
        Scatter.push_back({CSqrAbs(CSub(Now, *FLastSingle[B])) / 2, 1});
        while (Scatter.size() > std::max<std::size_t>(Windows, 1)) Scatter.pop_front();
    }
    FLastSingle[B] = Now;
    long double Dof = 0;
    for (const TScatter& Window : Scatter) Dof += Window.Dof;
    long double Variance = PooledBlockVariance(Scatter);
    if (Scatter.empty() && B < FOwnVariance.size()) {
        Variance = FOwnVariance[B];
        Dof = TToneNoise::LinesPerTone;
    }
    return Dof > 2 ? Variance * Dof / (Dof - 2) : Variance;
}

bool TPreciseEstimation::ScatterKnown() const {
    for (const std::deque<TScatter>& Scatter : FScatter)
        if (!Scatter.empty()) return true;
    for (const std::optional<TComplex>& Last : FLastSingle)
        if (Last) return true;
    return false;
}

void TPreciseEstimation::MeasureOwnNoise(const TDataMatrix& Block, bool Swap,
                                         const std::vector<TComplex>& JunctionFactor) {
    const TBlockBins& Tones = FBlocks.back();
    const std::size_t Driven = Swap ? 1 : 0;
    const TBlockSpectrum DrivenSpectrum = BlockSpectrum(FNoiseTransform, Block[Driven]);
    const TBlockSpectrum JunctionSpectrum = BlockSpectrum(FNoiseTransform, Block[1 - Driven]);
    FOwnVariance =
        FToneNoise->RatioVariance(DrivenSpectrum, JunctionSpectrum, Tones.U, Tones.V, JunctionFactor);
}

bool TPreciseEstimation::SingleBlockStepped() const {
    if (FScatter.size() != FBins.size() || FBlocks.empty()) return false;
    std::size_t Compared = 0, Stepped = 0;
    for (std::size_t b = 0; b < FBins.size(); ++b) {
        if (!FLastSingle[b] || FScatter[b].empty()) continue;
        ++Compared;
        const long double Difference = CSqrAbs(CSub(FBlocks.front().Ratio[b], *FLastSingle[b])) / 2;
        if (Difference > NewScatterFactor * PooledBlockVariance(FScatter[b])) ++Stepped;
    }
    return Compared > 0 && 2 * Stepped > Compared;
}

void TPreciseEstimation::Accumulate(const TDataMatrix& Block, const TPreciseSettings& Settings) {
    // A window is read one way: drifted when its first block could be.
    const bool First = !FToneChecked;
    const bool Drifted = (First || FClockCorrected) && ReadDrifted(Block, Settings.ClockPpm);
    if (First) FClockCorrected = Drifted;
    if (!Drifted) ReadBlockBins(Block, FBins, FU, FV);
    const bool Swap = Settings.Swap;
    std::vector<TComplex>& U = Swap ? FV : FU;  // the driven end
    std::vector<TComplex>& V = Swap ? FU : FV;  // the junction
    // Whether the ratios fit these bins is asked once per window, not per block.
    if (!FToneChecked) {
        FToneCorrected = Settings.ToneRatios && ToneRatiosMatch(*Settings.ToneRatios, FSampling, FBlockSize);
        FToneChecked = true;
    }
    TBlockBins Kept;
    std::vector<TComplex> JunctionFactor(FBins.size(), {1, 0});
    for (std::size_t b = 0; b < FBins.size(); ++b) {
        if (FToneCorrected) {
            // The ratio is channel 1 over channel 0: the junction's over the
            // driven end's, or its inverse with the roles exchanged.
            const TComplex R = Settings.ToneRatios->Ratio[b];
            JunctionFactor[b] = Swap ? R : CInv(R);
            V[b] = Swap ? CMul(V[b], R) : CDiv(V[b], R);
        }
        const TComplex D = CSub(U[b], V[b]);
        Kept.U.push_back(U[b]);
        Kept.V.push_back(V[b]);
        Kept.Ratio.push_back(CDiv(V[b], D));
        Kept.Weight.push_back(CSqrAbs(V[b]) * CSqrAbs(CDiv(D, U[b])));
    }
    FBlocks.push_back(std::move(Kept));
    // Only a run's first block needs its own noise: later windows of one
    // block learn the scatter from their differences.
    if (FBlocks.size() == 1 && FToneNoise && !ScatterKnown()) MeasureOwnNoise(Block, Swap, JunctionFactor);
}

void TPreciseEstimation::SumBlocks(std::size_t First, std::size_t End) {
    FMeans.assign(FBins.size(), {});
    FCross.assign(FBins.size(), {});
    for (std::size_t i = First; i < End; ++i) {
        const TBlockBins& Block = FBlocks[i];
        for (std::size_t b = 0; b < FBins.size(); ++b) {
            FMeans[b].Add(Block.Ratio[b], Block.Weight[b]);
            // The window's ratio is that of the cross spectra with the driven
            // end, summed over the blocks: a mean of per-block ratios would be
            // biased where U − V is small and noisy (large capacitors).
            const TComplex Reference = CConj(Block.U[b]);
            FCross[b].V = CAdd(FCross[b].V, CMul(Block.V[b], Reference));
            FCross[b].D = CAdd(FCross[b].D, CMul(CSub(Block.U[b], Block.V[b]), Reference));
        }
    }
}

long double TPreciseEstimation::PooledBlockVariance(const std::deque<TScatter>& Scatter) {
    long double Sum = 0, Dof = 0;
    for (const TScatter& Window : Scatter) {
        Sum += Window.BlockVariance * Window.Dof;
        Dof += Window.Dof;
    }
    return Dof > 0 ? Sum / Dof : 0;
}

std::vector<long double> TPreciseEstimation::EarlierBlockVariance() const {
    std::vector<long double> Variance(FBins.size(), 0);
    for (std::size_t b = 0; b < FBins.size() && b < FScatter.size(); ++b)
        Variance[b] = PooledBlockVariance(FScatter[b]);
    return Variance;
}

bool TPreciseEstimation::Output(const TPreciseSettings& Settings, TReadingRecord& Record) {
    if (FLastSingle.size() != FBins.size()) FLastSingle.assign(FBins.size(), std::nullopt);
    // A window of one block that steps from the one before at most tones may
    // straddle a change of part or level: it gives no reading, and the
    // scatter is learnt anew from the next two.
    if (FBlocks.size() == 1 && SingleBlockStepped()) {
        FScatter.clear();
        FLastSingle.assign(FBins.size(), std::nullopt);
        return false;
    }
    std::vector<std::vector<TComplex>> Ratios;
    for (const TBlockBins& Block : FBlocks) Ratios.push_back(Block.Ratio);
    const TBlockRun Run = WholePartRun(Ratios, EarlierBlockVariance());
    if (Run.Straddled) {
        if (Run.End - Run.First < MinRunBlocks) return false;
        // The blocks of the new part: the scatter of the old one's windows
        // says nothing about theirs.
        if (Run.First > 0) FScatter.clear();
        Record.PartChanged = true;
    }
    SumBlocks(Run.First, Run.End);
    const long double R = Settings.RefResistor;
    const bool ResistorUsable = std::isfinite(R) && R > 0;
    FRaw.assign(FBins.size(), {});
    std::vector<TFitSample> Samples;
    std::vector<TComplex> Corrected(FBins.size());
    std::vector<bool> Usable(FBins.size(), false);
    long double SumW = 0;
    std::size_t HumTones = 0;
    bool ScatterUnknown = false;
    for (std::size_t b = 0; b < FBins.size(); ++b) {
        const TWeightedComplexMean& M = FMeans[b];
        const long double VarianceOfMean = PooledVarianceOfMean(b, Settings.ScatterWindows);
        ScatterUnknown =
            ScatterUnknown || (FMeans[b].Count() == 1 && FScatter[b].empty() && FOwnVariance.empty());
        const long double Freq = BinFrequency(FBins[b], FBlockSize, FSampling);
        FRaw[b].Freq = Freq;
        SumW += M.Weight();
        if (Settings.LeaveOutHumTones && IsHumGuardBin(FBins[b])) {
            ++HumTones;
            continue;
        }
        if (!ResistorUsable || M.Empty()) continue;
        // The transform's sign gives the conjugate: Y = conj(T)/R, Z = R/conj(T).
        const TComplex T = CDiv(FCross[b].V, FCross[b].D);
        const TComplex Z = CScale(CInv(CConj(T)), R);
        if (!CIsFinite(Z) || !(CSqrAbs(T) > 0)) continue;
        FRaw[b].Z = Z;
        FRaw[b].Usable = true;
        long double Variance = VarianceOfMean * R * R / (CSqrAbs(T) * CSqrAbs(T));
        // The tone ratio's own error ε moves Z by ε·(Z + R): small against
        // the scatter for most parts, dominant where |Z| << R.
        if (FToneCorrected && b < Settings.ToneRatios->Variance.size()) {
            const long double RelativeRatio =
                Settings.ToneRatios->Variance[b] / CSqrAbs(Settings.ToneRatios->Ratio[b]);
            Variance += RelativeRatio * CSqrAbs(CAdd(Z, {R, 0}));
        }
        TComplex Zx = Z;
        if (Settings.Correction) {
            Zx = Settings.Correction->Correct(b, Freq, Z);
            const long double Gain = CorrectionGain(*Settings.Correction, b, Freq, Z, Zx);
            Variance *= Gain * Gain;
        }
        if (!CIsFinite(Zx) || !std::isfinite(Variance)) continue;
        Corrected[b] = Zx;
        Usable[b] = true;
        Samples.push_back({Freq, Zx, Variance});
    }

    // A window of one block, the first of its run, off the precise table
    // tells no scatter yet: the next one's difference from it will.
    if (ScatterUnknown) return false;
    FLastReading = FitComponent(Samples, Settings.Model, Settings.SpotFrequency);
    // Points whose weight is below a fiftieth of the mean are not shown.
    const long double MeanW = FBins.empty() ? 0 : SumW / static_cast<long double>(FBins.size());
    std::vector<bool> Shown(FBins.size(), false);
    for (std::size_t b = 0; b < FBins.size(); ++b) {
        if (!Usable[b] || !(MeanW < 50 * FMeans[b].Weight())) continue;
        Shown[b] = true;
        Record.Points.push_back({static_cast<double>(FRaw[b].Freq), static_cast<double>(Corrected[b].Re),
                                 static_cast<double>(Corrected[b].Im)});
    }
    Record.LeftOut = FBins.size() - Record.Points.size();
    if (Record.LeftOut > HumTones)
        Record.LeftOutReason = HumTones > 0 ? std::string(BelowTheNoise) + " or " + OnTheHum : BelowTheNoise;
    else if (HumTones > 0)
        Record.LeftOutReason = OnTheHum;
    if (!FLastReading) {
        Record.Result = "Zx= ?";
        return true;
    }
    Record.Result = FLastReading->Headline;
    for (std::size_t b = 0; b < FBins.size(); ++b) {
        if (!Shown[b]) continue;
        const double X = static_cast<double>(ModelReactance(*FLastReading, FRaw[b].Freq));
        if (std::isfinite(X)) Record.Fit.push_back({static_cast<double>(FRaw[b].Freq), X});
    }
    Record.Component = FLastReading;
    // The main value in full: "L" for Ls and Lp, "C" for Cs and Cp, none for
    // a resistor.
    const TCircuitModel M = FLastReading->Model;
    if (M == TCircuitModel::SeriesL || M == TCircuitModel::ParallelL) Record.Model = 'L';
    if (M == TCircuitModel::SeriesC || M == TCircuitModel::ParallelC) Record.Model = 'C';
    if (Record.Model) Record.Value = static_cast<double>(MainValue(*FLastReading));
    return true;
}
