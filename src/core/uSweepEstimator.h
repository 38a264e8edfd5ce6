// The sweep estimator: the impedance at every tone of the sweep stimulus,
// from whole table periods of the two inputs, refined with every period.
//
// Circuit as for the ten-tone reading: the output drives Zx in series with
// RefResistor to ground; channel A sees the driven end (U), channel B the
// junction (V); without Swap A is channel 0. The stimulus repeats exactly
// every table period, so the true real spectrum of any Length consecutive
// samples holds only the tones, and the ratio V/U at a tone bin is exact
// whatever sample the period starts on.
//
// Two stages. Bridged (both inputs on the driven end): the mean of V/U at
// every tone is the tone calibration, the inputs' own gain, phase and skew
// per tone. Measuring: V/U divided by the calibration gives the divider's
// true ratio r, and Zx = R·(1 − r)/r. The reading at each tone is the mean
// over the periods taken, its standard uncertainty the periods' scatter
// divided by √n, the scatter pooled over the four tones on either side, and
// the calibration's own uncertainty, found the same way, added (unknown, NaN,
// while there is one period, or when the calibration had one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "uComponentReading.h"
#include "uDataTypes.h"
#include "uRealTransform.h"
#include "uSweepStimulus.h"

struct TSweepPoint {
    long double Freq = 0;  // Hz
    TComplex Z;            // ohms
    long double U = 0;     // standard uncertainty of Z (ohms, of the complex value); NaN with one period
};

enum class TSweepStage { Bridged, Measuring };

// A sweep calibration as kept: the inputs' ratio (channel 1 over channel 0)
// at every tone of SweepCalibrationSettings(Sampling).
struct TSweepCalibration {
    std::uint32_t Sampling = 0;
    TToneRatios Ratios;
};

class TSweepEstimator {
  public:
    explicit TSweepEstimator(TSweepPlan Plan);

    long double RefResistor = 10;
    bool Swap = false;
    // Periods with a sample at full scale are left out. Off where the input
    // already drops clipped blocks and the samples come scaled back through
    // an attenuation step (they may then exceed 1 unclipped).
    bool DropClipped = true;

    // Starts a stage afresh (its periods and sums cleared; the calibration is
    // kept when measuring starts, and replaced by a new bridged stage).
    void Begin(TSweepStage Stage);
    // Takes two-channel samples of any length, in order; each whole period
    // is processed as it completes.
    void Feed(const TDataMatrix& Block);
    // The same for one period's worth given directly, channel by channel.
    void ProcessPeriod(const TDataVector& Left, const TDataVector& Right);

    // Periods taken in this stage, those without signal or a finite ratio
    // at some tone, and those dropped because a sample of either input
    // reached full scale (clipped).
    std::size_t Periods() const { return FPeriods; }
    std::size_t BadPeriods() const { return FBadPeriods; }
    std::size_t SaturatedPeriods() const { return FSaturated; }
    // Bridged: whether every tone had signal on both inputs and a finite
    // ratio in every period; otherwise Error says what went wrong ("no
    // signal at 10 Hz").
    bool CalibrationValid(std::string& Error) const;
    // Closes the bridged stage: its mean ratios become the calibration.
    // False (with Error) when the stage is not valid.
    bool AcceptCalibration(std::string& Error);
    // The extremes of the calibration per tone (1 before any): "gain
    // 0.9712…1.0003, phase −1.84°…+0.02°"; and as a log line named Name:
    // "Tone calibration: gain 0.9712…1.0003, phase −1.84°…+0.02°.".
    std::string CalibrationRange() const;
    std::string CalibrationSummary(const std::string& Name = "Tone calibration") const;

    // The calibration in use as ratios of channel 1 over channel 0 (whatever
    // Swap) at each tone, with each ratio's variance (both parts together).
    TToneRatios CalibrationRatios() const;
    // Takes a calibration made on another plan at the same rate (channel
    // roles as Swap says now), e.g. the dense one of SweepCalibrationSettings:
    // each tone's ratio is the calibrated tone's own where the frequencies
    // agree, otherwise gain and phase interpolated on the calibrated tones
    // either side and the next one above (their spacing is far finer than
    // the inputs' response changes), with the largest of their variances. False, with Error and
    // nothing changed, when the ratios are malformed (sizes that differ,
    // frequencies not rising) or a tone lies outside the calibrated range.
    bool UseCalibration(const TToneRatios& Ratios, std::string& Error);

    // Measuring: the current reading at every tone.
    std::vector<TSweepPoint> Points() const;
    const TSweepPlan& Plan() const { return FPlan; }

  private:
    void Accumulate(const std::vector<TComplex>& Ratio);
    // The variance of each tone's mean, pooled over its neighbours; NaN
    // below two periods.
    std::vector<long double> PooledVariance() const;

    TSweepPlan FPlan;
    TSweepStage FStage = TSweepStage::Measuring;
    std::vector<TComplex> FCalibration;
    std::vector<long double> FCalibrationVariance;  // relative, of each tone's calibration
    TRealTransform FTransform;                      // of one period
    std::vector<TComplex> FDriven;                  // the driven input's spectrum at the tones
    TDataMatrix FPending{2};
    std::size_t FPeriods = 0;
    std::size_t FBadPeriods = 0;
    std::size_t FSaturated = 0;
    std::string FBadReason;
    // Running mean and sum of squared deviations (Welford) of the per-period
    // value at each tone: the ratio when bridged, Zx when measuring.
    std::vector<TComplex> FMean;
    std::vector<long double> FSquares;
};
