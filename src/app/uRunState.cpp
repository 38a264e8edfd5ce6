/*
 * Works out from its arguments alone, keeping no state, which calibration stage follows another,
 * which stages wait for the output to close, and which wiring a run state needs.
 */
#include "uRunState.h"

std::optional<TCalibrationStage> NextCalibrationStage(TCalibrationStage Done, TEstimatorMode Mode,
                                                      bool CalibrateSweep) {
    switch (Done) {
        case TCalibrationStage::Offset:
            return TCalibrationStage::Amplitude;
        case TCalibrationStage::Amplitude:
            // Outside the precise mode the calibration ends here, and CalibrateSweep has no
            // effect.
            if (Mode == TEstimatorMode::Precise) return TCalibrationStage::Tone;
            return std::nullopt;
        case TCalibrationStage::Tone:
            if (CalibrateSweep) return TCalibrationStage::Sweep;
            return std::nullopt;
        case TCalibrationStage::Sweep:
            return std::nullopt;
    }
    // Reached only by a value that is no enumerator; it counts as the last stage.
    return std::nullopt;
}

bool StageWaitsForClose(TCalibrationStage Stage) {
    return Stage == TCalibrationStage::Tone || Stage == TCalibrationStage::Sweep;
}

TRunMode WiringOf(const TRunState& State) {
    switch (State.Activity) {
        case TRunActivity::Calibrating:
            return TRunMode::Calibration;
        case TRunActivity::Idle:
            return State.Chosen == TRunMode::Calibration ? TRunMode::Calibration : TRunMode::Measurement;
        default:
            return TRunMode::Measurement;
    }
}
