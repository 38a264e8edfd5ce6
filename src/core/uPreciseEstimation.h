// The precise reading of the estimator: the true spectrum of both channels
// at the read bin of every tone, the junction channel divided by the tone
// calibration's ratio, V/(U − V) per bin over the window from the summed
// cross spectra with its block-to-block scatter, an optional fixture correction, and the equivalent
// circuit fitted to the points.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "uComponentFit.h"
#include "uComponentReading.h"
#include "uDataTypes.h"
#include "uWeightedMean.h"

class TImpedanceView;

struct TPreciseSettings {
    long double RefResistor = 10;
    bool Swap = false;
    TModelChoice Model = TModelChoice::Auto;
    long double SpotFrequency = 1000;                  // Hz
    const TToneRatios* ToneRatios = nullptr;           // applied only when made for these bins
    const TImpedanceCorrection* Correction = nullptr;  // the fixture compensation
};

class TPreciseEstimation {
  public:
    // A new window; the read bins follow the block length and rate.
    void Clear(std::uint32_t Sampling, std::uint32_t BlockSize);
    // Adds the ratios of Block (left as it is).
    void Accumulate(const TDataMatrix& Block, const TPreciseSettings& Settings);
    // Sends the window's points, the fit and the reading to View (may be
    // nullptr) and keeps them for RawImpedances and LastReading.
    void Output(const TPreciseSettings& Settings, TImpedanceView* View);

    // Whether the tone ratios were applied to the window's blocks.
    bool ToneCorrected() const { return FToneCorrected; }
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
    std::vector<TCrossSums> FCross;
    std::vector<TComplex> FU, FV;
    bool FToneCorrected = false;
    bool FToneChecked = false;  // FToneCorrected holds for this window
    std::vector<TBinImpedance> FRaw;
    std::optional<TComponentReading> FLastReading;
};
