// The run control's view in the command-line program: the log goes to the
// program's log sink, the bench's wiring follows the run state, and the
// records the run reports are kept for the program's decisions: the
// calibration's outcome, the sweep's progress, and each reading of a
// measurement handed to the writer.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "uCliLog.h"
#include "uRunControlView.h"

class TCliView : public TRunControlView {
  public:
    // Rewire is called with each state (the virtual bench's wiring).
    TCliView(TCliLog& Log, std::function<void(const TRunState&)> Rewire);

    void OnState(const TRunState& State) override;
    void OnLog(TLogKind Kind, TSeverity Severity, const std::string& Text) override;
    void OnCalibrationResult(TCalibrationStage Stage, const TCalibrationResult& Result) override;
    void OnReading(const TReadingRecord& Reading) override;
    // Keeps the sweep's progress; with the log, a line per period ("Sweep
    // period 2 taken.").
    void OnSweep(const TSweepProgress& Progress) override;

    const TRunState& State() const { return FState; }

    // The calibration under way or last run: whether a stage saw no signal,
    // which stage failed (if any), and its end.
    bool CalibrationSawNoSignal() const { return FNoSignal; }
    std::optional<TCalibrationStage> FailedStage() const { return FFailedStage; }
    // The end of the calibration (its last stage's result); none while one
    // runs or before the first.
    const std::optional<TCalibrationResult>& CalibrationEnd() const { return FCalibrationEnd; }

    // The sweep as last reported (none before a sweep started).
    const std::optional<TSweepProgress>& Sweep() const { return FSweep; }
    std::size_t SweepPeriods() const { return FSweep ? FSweep->Periods : 0; }

    // Called with each reading of a measurement (not of a compensation
    // step's windows).
    std::function<void(const TReadingRecord&)> OnMeasurementReading;

  private:
    TCliLog& FLog;
    std::function<void(const TRunState&)> FRewire;
    TRunState FState;
    bool FNoSignal = false;
    std::optional<TCalibrationStage> FFailedStage;
    std::optional<TCalibrationResult> FCalibrationEnd;
    std::optional<TSweepProgress> FSweep;
};
