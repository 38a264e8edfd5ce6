/*
 * Keeps the latest state, calibration outcome and sweep progress that the run control reports, for
 * the command to poll while it waits. OnState drops the previous calibration's outcome, so results
 * reported after it belong to the new calibration.
 */
#include "uCliView.h"

#include <utility>

TCliView::TCliView(TCliLog& Log, std::function<void(const TRunState&)> Rewire)
    : FLog(Log), FRewire(std::move(Rewire)) {}

void TCliView::OnState(const TRunState& State) {
    // Must be worked out before FState is overwritten, as it compares the old activity with the
    // new. A further Calibrating state is no beginning, so it keeps a NoSignal already recorded.
    const bool CalibrationBegins =
        State.Activity == TRunActivity::Calibrating && FState.Activity != TRunActivity::Calibrating;
    FState = State;
    if (CalibrationBegins) {
        FNoSignal = false;
        FFailedStage.reset();
        FCalibrationEnd.reset();
    }
    if (FRewire) FRewire(State);
}

void TCliView::OnLog(TLogKind, TSeverity Severity, const std::string& Text) {
    FLog.Add(Text, Severity == TSeverity::Info);
}

void TCliView::OnCalibrationResult(TCalibrationStage Stage, const TCalibrationResult& Result) {
    if (Result.Outcome == TStageOutcome::NoSignal) FNoSignal = true;
    if (Result.Outcome == TStageOutcome::Failed) FFailedStage = Stage;
    if (Result.Ended) FCalibrationEnd = Result;
}

void TCliView::OnReading(const TReadingRecord& Reading) {
    if (FState.Activity == TRunActivity::Measuring && OnMeasurementReading) OnMeasurementReading(Reading);
}

void TCliView::OnSweep(const TSweepProgress& Progress) {
    FSweep = Progress;
    if (Progress.Periods > 0) FLog.Add("Sweep period " + std::to_string(Progress.Periods) + " taken.", true);
}
