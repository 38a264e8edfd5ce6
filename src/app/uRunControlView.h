// The run control's observer: what a run reports to a front end, as plain
// records. The Qt window draws them; the command-line program prints them
// and takes its exit status from them. Every call comes on the main thread
// (OnReading and OnCalibrationBlock from inside the input chain's block).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "uCalibrationSummary.h"
#include "uDataTypes.h"
#include "uReadingRecord.h"
#include "uRunState.h"
#include "uSweepEstimator.h"

// What a log line is about.
enum class TLogKind { Run, Calibration, Compensation, Sweep, Level, Device };
enum class TSeverity { Info, Error };

// How a calibration stage ended.
enum class TStageOutcome {
    Done,      // it found what it measures
    NoSignal,  // the amplitude stage saw no signal on a channel
    Failed,    // it found nothing usable (Summary says why)
    Aborted,   // stopped by Stop or a lost device
};

struct TCalibrationResult {
    TStageOutcome Outcome = TStageOutcome::Done;
    // What the stage found ("channel 1 -0.00012, channel 2 0.00034"), or
    // why it failed.
    std::string Summary;
    // The amplitude stage's gains, input channel 0 first; empty for the
    // other stages.
    std::vector<TInputGain> Gains;
    // The calibration ended with this stage; Complete when it is now the
    // calibration in use (every stage of the mode ran; a failed sweep
    // stage leaves the rest in use).
    bool Ended = false;
    bool Complete = false;
};

// A sweep under way: at its start (no periods, Curve empty) and after every
// period taken, the reading at every tone of Plan so far.
struct TSweepProgress {
    TSweepPlan Plan;
    std::vector<TSweepPoint> Curve;
    std::size_t Periods = 0;
};

class TRunControlView {
  public:
    virtual ~TRunControlView() = default;

    // The state changed (also a capture that started or stopped).
    virtual void OnState(const TRunState& State) = 0;
    virtual void OnLog(TLogKind Kind, TSeverity Severity, const std::string& Text) = 0;
    virtual void OnCalibrationResult(TCalibrationStage Stage, const TCalibrationResult& Result) {
        (void)Stage;
        (void)Result;
    }
    // Every output of the estimator: of a measurement and of a
    // compensation step's windows.
    virtual void OnReading(const TReadingRecord& Reading) { (void)Reading; }
    virtual void OnSweep(const TSweepProgress& Progress) { (void)Progress; }
    // An uncorrected block of the offset or amplitude stage, for a chart.
    virtual void OnCalibrationBlock(const TDataMatrix& Block) { (void)Block; }
};
