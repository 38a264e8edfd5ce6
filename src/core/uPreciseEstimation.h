// The precise reading of the estimator: the true spectrum of both channels
// at the read bin of every tone, the junction channel divided by the tone
// calibration's ratio, V/(U − V) per bin over the window from the summed
// cross spectra with its block-to-block scatter, an optional fixture correction, and the equivalent
// circuit fitted to the points.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "uClockCorrection.h"
#include "uComponentFit.h"
#include "uComponentReading.h"
#include "uDataTypes.h"
#include "uReadingRecord.h"
#include "uRealTransform.h"
#include "uToneNoise.h"
#include "uWeightedMean.h"

struct TPreciseSettings {
    long double RefResistor = 10;
    bool Swap = false;
    TModelChoice Model = TModelChoice::Auto;
    long double SpotFrequency = 1000;                  // Hz
    const TToneRatios* ToneRatios = nullptr;           // applied only when made for these bins
    const TImpedanceCorrection* Correction = nullptr;  // the fixture compensation
    // The windows whose block-to-block scatter a window's uncertainty
    // pools: this one and those just before it, as many as make about a
    // second of blocks. One for a window of a second: its own scatter.
    std::size_t ScatterWindows = 1;
    // The capture's clock against the playback's, ppm (positive: faster).
    // Between MinCorrectedPpm and MaxCorrectedPpm either way the tones are
    // read at their drifted frequencies (TDriftedToneReader) instead of on
    // their bins.
    double ClockPpm = 0;
    // Tones on the hum guard's bins (a mains harmonic: the 100 and 120 Hz
    // test tones) are left out, the hum being strong enough to warn of.
    bool LeaveOutHumTones = false;
};

inline constexpr double MinCorrectedPpm = 0.5;
inline constexpr double MaxCorrectedPpm = 500;

class TPreciseEstimation {
  public:
    // A new window; the read bins follow the block length and rate.
    // The scatter of the windows before is kept for the next ones, unless
    // the bins change.
    void Clear(std::uint32_t Sampling, std::uint32_t BlockSize);
    // The next window's uncertainty rests on its own scatter alone, as after
    // a new part or level.
    void ForgetScatter() {
        FScatter.clear();
        FLastSingle.clear();
    }
    // Adds the ratios of Block (left as it is).
    void Accumulate(const TDataMatrix& Block, const TPreciseSettings& Settings);
    // Puts the window's points, the fit and the reading into Record and
    // keeps them for RawImpedances and LastReading. A window whose blocks
    // step from one part to another reads the blocks of one part alone
    // (WholePartRun); false, and nothing in Record, when none has blocks
    // enough: that window gives no reading.
    bool Output(const TPreciseSettings& Settings, TReadingRecord& Record);

    // Whether the tone ratios were applied to the window's blocks.
    bool ToneCorrected() const { return FToneCorrected; }
    // Whether the window's tones were read at their drifted frequencies.
    bool ClockCorrected() const { return FClockCorrected; }
    const std::vector<TBinImpedance>& RawImpedances() const { return FRaw; }
    const std::optional<TComponentReading>& LastReading() const { return FLastReading; }

  private:
    std::uint32_t FSampling = 0;
    std::uint32_t FBlockSize = 0;
    std::vector<std::size_t> FBins;
    // Per bin: the weighted mean of the blocks' V/(U − V), for its scatter,
    // and the sums of V·conj U and (U − V)·conj U, for its value.
    struct TCrossSums {
        TComplex V, D;
    };
    std::vector<TWeightedComplexMean> FMeans;
    // Per bin, the variance of one block's V/(U − V) in the last windows and
    // its degrees of freedom, the latest last.
    struct TScatter {
        long double BlockVariance = 0;
        long double Dof = 0;
    };
    std::vector<std::deque<TScatter>> FScatter;
    // Per bin, for windows of one block: the last window's value.
    std::vector<std::optional<TComplex>> FLastSingle;
    // The first block of a run (nothing known of the scatter yet), on the
    // precise table: per bin, the variance its own noise gives its ratio,
    // which a window of that block alone takes; empty otherwise.
    std::optional<TToneNoise> FToneNoise;
    TRealTransform FNoiseTransform;
    std::vector<long double> FOwnVariance;
    bool ScatterKnown() const;
    void MeasureOwnNoise(const TDataMatrix& Block, bool Swap, const std::vector<TComplex>& JunctionFactor);
    // The variance of a one-block window's mean at bin B: its difference from
    // the window before tells one degree of freedom, pooled as the scatter of
    // longer windows is; the first window of a run takes its own noise's; 0
    // while nothing is known.
    long double SingleBlockVariance(std::size_t B, std::size_t Windows);
    // The window's one block differs from the last window's by more than
    // NewScatterFactor times their pooled variance at most tones.
    bool SingleBlockStepped() const;
    // One block's variance pooled over the windows of Scatter; 0 when empty.
    static long double PooledBlockVariance(const std::deque<TScatter>& Scatter);
    // The variance of the window's mean at bin B from the scatter of the
    // last Windows windows (this one added).
    long double PooledVarianceOfMean(std::size_t B, std::size_t Windows);
    std::vector<TCrossSums> FCross;
    std::vector<TComplex> FU, FV;
    // The window's blocks at the read bins, the junction tone corrected: the
    // driven end, the junction, and the ratio V/(U − V) with its weight.
    struct TBlockBins {
        std::vector<TComplex> U, V, Ratio;
        std::vector<long double> Weight;
    };
    std::vector<TBlockBins> FBlocks;
    // The sums of the blocks [First, End) into FMeans and FCross.
    void SumBlocks(std::size_t First, std::size_t End);
    // Per bin, the variance of one block's ratio from the windows before.
    std::vector<long double> EarlierBlockVariance() const;
    bool FToneCorrected = false;
    bool FClockCorrected = false;
    // The drifted reader of the last offset asked for, kept while it stays.
    std::optional<TDriftedToneReader> FDrifted;
    double FDriftedPpm = 0;
    // Reads FU and FV of Block at the drifted frequencies; false (FU and
    // FV as they were) when the offset is outside the corrected range or
    // the reader cannot tell the tones apart.
    bool ReadDrifted(const TDataMatrix& Block, double ClockPpm);
    bool FToneChecked = false;  // FToneCorrected holds for this window
    std::vector<TBinImpedance> FRaw;
    std::optional<TComponentReading> FLastReading;
};
