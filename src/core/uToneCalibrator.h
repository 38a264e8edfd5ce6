// The tone calibration: with both inputs on the same signal (the bridged
// wiring) and the measurement stimulus playing, the complex ratio of channel
// 1 to channel 0 at every read bin, averaged over about one second (or over
// as many blocks as the reading it serves needs, see Start). It holds
// each tone's gain, phase and skew difference of the two inputs; a precise
// measurement divides the junction channel by it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "uComponentReading.h"
#include "uDataTypes.h"
#include "uWeightedMean.h"

// The extremes of the gain and phase of Ratios (not empty), the phase taken
// as PhaseSign·arg(ratio): "gain 0.9712…1.0003, phase −1.84°…+0.02°".
std::string RatioRangeText(const std::vector<TComplex>& Ratios, long double PhaseSign);

class TToneCalibrator {
  public:
    // A new calibration at this rate and block length. ReadingBlocks, when
    // not 0, is the window of the reading the ratios serve: the ratios are
    // then done as soon as every tone's ratio is known to half the scatter
    // of such a window (its weight that of ReadingFactor windows), a second
    // of blocks at the latest.
    void Start(std::uint32_t Sampling, std::uint32_t BlockSize, std::uint32_t ReadingBlocks = 0);

    // The block processor: transforms Block in place and accumulates the
    // ratios. Returns 1 (the capture ends) once a second of blocks is in, or
    // the ratios are known as Start asked, 0 before; a block of another
    // shape than Start announced is ignored.
    std::int32_t ProcessBlock(TDataMatrix& Block);

    // The ratios, or false with Error saying what is missing ("no signal at
    // 22 kHz", "no block").
    bool Finish(TToneRatios& Ratios, std::string& Error) const;

    // "Tone calibration: gain 0.9712…1.0003, phase −1.84°…+0.02°."
    static std::string Summary(const TToneRatios& Ratios);
    // The ranges alone: "gain 0.9712…1.0003, phase −1.84°…+0.02°".
    static std::string RangeText(const TToneRatios& Ratios);

    // The largest relative scatter of a bin's ratio over the blocks that
    // still counts as signal.
    static constexpr long double MaxScatter = 0.01L;
    // The ratios' weight in reading windows: four windows halve a window's
    // scatter.
    static constexpr long double ReadingFactor = 4;

  private:
    // Every tone's ratio holds the weight of ReadingFactor reading windows.
    bool KnownForTheReading() const;

    std::uint32_t FSampling = 0;
    std::uint32_t FBlockSize = 0;
    std::uint32_t FReadingBlocks = 0;
    std::vector<std::size_t> FBins;
    std::vector<TWeightedComplexMean> FMeans;
    std::vector<TComplex> FU, FV;
    std::uint64_t FFrames = 0;
};

// Whether Ratios were made for these bins (the same rate and block length).
bool ToneRatiosMatch(const TToneRatios& Ratios, std::uint32_t Sampling, std::uint32_t BlockSize);
