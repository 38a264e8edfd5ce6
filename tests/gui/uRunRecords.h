// The records the run control hands to the window, made by hand for tests of
// the window's views of them.
#pragma once

#include <string>
#include <vector>

#include "uReadingRecord.h"
#include "uReadingText.h"
#include "uRunControlView.h"

// A precise reading as the estimator records it: its headline and model.
inline TReadingRecord WholeReading(const TComponentReading& Reading) {
    TReadingRecord Record;
    Record.Mode = TEstimatorMode::Precise;
    Record.Result = Reading.Headline;
    Record.Component = Reading;
    return Record;
}

// A described result ("Lx= 1 mH": its model from its symbol) with its points
// and fit.
inline TReadingRecord DescribedReading(const std::string& Result, std::vector<TImpedancePoint> Points = {},
                                       std::vector<TFitPoint> Fit = {}, std::size_t LeftOut = 0) {
    TReadingRecord Record;
    Record.Result = Result;
    if (Result.starts_with("Lx= ")) Record.Model = 'L';
    if (Result.starts_with("Cx= ")) Record.Model = 'C';
    Record.Points = std::move(Points);
    Record.Fit = std::move(Fit);
    Record.LeftOut = LeftOut;
    if (LeftOut > 0) Record.LeftOutReason = BelowTheNoise;
    return Record;
}

inline TRunState RunState(TRunActivity Activity, bool Capturing,
                          TCalibrationStage Stage = TCalibrationStage::Offset,
                          TRunMode Chosen = TRunMode::Measurement) {
    TRunState State;
    State.Activity = Activity;
    State.Capturing = Capturing;
    State.Stage = Stage;
    State.Chosen = Chosen;
    return State;
}

inline TRunState CalibratingState(TCalibrationStage Stage) {
    return RunState(TRunActivity::Calibrating, true, Stage, TRunMode::Calibration);
}

inline TCalibrationResult StageDone(const std::string& Summary) {
    TCalibrationResult Result;
    Result.Summary = Summary;
    return Result;
}

inline TCalibrationResult CalibrationEnd(bool Complete) {
    TCalibrationResult Result;
    Result.Outcome = Complete ? TStageOutcome::Done : TStageOutcome::Aborted;
    Result.Ended = true;
    Result.Complete = Complete;
    return Result;
}
