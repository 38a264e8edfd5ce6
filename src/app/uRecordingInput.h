// The calibrated input of an offline analysis: the input chain's calibrated
// input as a live run has it, set up from a recording's calibration instead
// of the calibration stages, feeding an estimator as a live run's feeds it.
#pragma once

#include <array>
#include <memory>
#include <optional>

#include "uComponentReading.h"
#include "uDataTypes.h"

class TCalibrIn;
class TImpedanceEstimator;

// A recording's channel calibration: each channel's offset, the gain that
// gives channel 1 the amplitude of channel 0, and the tone ratios of the
// calibrated channels.
struct TOfflineCalibration {
    std::array<long double, 2> Offset{0, 0};
    std::array<long double, 2> Gain{1, 1};
    std::optional<TToneRatios> Tones;
};

class TRecordingInput {
  public:
    // Channels 0 and 1 at attenuation step 0 with Calibration's offsets and
    // gains (uncorrected without one); every block goes on to Estimator.
    TRecordingInput(const std::optional<TOfflineCalibration>& Calibration, TImpedanceEstimator& Estimator);
    ~TRecordingInput();
    TRecordingInput(const TRecordingInput&) = delete;
    TRecordingInput& operator=(const TRecordingInput&) = delete;

    // Corrects Block in place and gives it to the estimator.
    void Process(TDataMatrix& Block);

  private:
    std::unique_ptr<TCalibrIn> FInput;
};
