// The run control: starts and stops the calibration (offset, then amplitude;
// the precise mode adds the tone stage and, when asked, the sweep's), the
// measurement and the sweep with one button, and keeps the signal in range
// while a run goes on by moving input and output attenuation steps one factor
// of 2 at a time. Toolkit-free: the Qt window and the command-line
// program both drive it and show its state through a TRunControlView.
//
// Main thread only. The click handlers come from the front end; the stage-end,
// start/stop and level handlers from inside the capture device's
// notifications.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "uCompensationStepRun.h"
#include "uMessageLoop.h"
#include "uRunControlView.h"
#include "uSweepEstimator.h"
#include "uSweepStimulus.h"
#include "uToneCalibrator.h"

class TImpedanceEstimator;
class TSignalIn;
class TSignalOut;

// The handler the Start/Stop button runs when clicked.
enum class TStartAction {
    StartCalibration,
    StopCalibration,
    StartMeasurement,
    StopMeasurement,
    StopCompensation,  // a fixture compensation step runs
    StartSweep,
    StopSweep,
};

class TRunControl {
  public:
    TRunControl(TRunControlView& View, TImpedanceEstimator& Estimator);
    ~TRunControl();
    TRunControl(const TRunControl&) = delete;
    TRunControl& operator=(const TRunControl&) = delete;

    // The wiring of the deferred start-up, once both chains exist: output
    // volume changes invalidate the capture, the estimator processes every
    // measurement block, the chain's start and stop reach OnStart and OnStop,
    // and the block size starts at a tenth of a second. Call once per pair.
    void AttachChains(TSignalOut& SignalOut, TSignalIn& SignalIn);
    // Before the chains are freed, in either order: the output chain's mixer
    // change no longer reaches the input chain, and every handler is a no-op
    // afterwards.
    void DetachChains();

    // Binds the button to the run of the selected mode and draws its circuit.
    void rgRunModeClick(void* Sender);
    // The button's click: runs the bound action.
    void btnStartClick(void* Sender);
    TStartAction GetStartAction() const { return FStartAction; }

    void btnStartCalibrationClick(void* Sender);
    void btnStopCalibrationClick(void* Sender);
    void btnStartMeasurementClick(void* Sender);
    void btnStopMeasurementClick(void* Sender);
    // The sweep of SweepSettings at the chains' rate, corrected by the sweep
    // calibration of that rate (a red line when there is none), until Stop;
    // the view sees the curve after every period.
    void btnStartSweepClick(void* Sender);
    void btnStopSweepClick(void* Sender);

    // A device of the run is gone: the run stops (from the message loop, not
    // inside the device's notification) with a red line saying so; it can
    // be started again once the device is back.
    void OnDeviceLost(void* Sender);

    // Capturing has started (every calibration step included) / the input
    // chain reports the end of a run.
    void OnStart(void* Sender);
    void OnStop(void* Sender);
    void OnStopOffSetCalibr(void* Sender);
    void OnStopAmplitudeCalibr(void* Sender);
    // The third calibration stage of the precise mode: the measurement
    // multi-sine on the bridged wiring, one second of blocks, the ratio of
    // the two inputs at every read bin.
    void OnStopToneCalibr(void* Sender);
    // The fourth stage, with CalibrateSweep: the dense sweep of
    // SweepCalibrationSettings on the bridged wiring, two whole periods. Its
    // failure leaves no sweep calibration but the calibration complete (the
    // ten tones are calibrated).
    void OnStopSweepCalibr(void* Sender);

    // The sweep's limits and density (its rate is the chains'), and whether
    // a precise calibration ends with the sweep's stage.
    TSweepSettings SweepSettings;
    bool CalibrateSweep = false;
    // The sweep calibration in use; the front ends keep it with the
    // calibration and put a kept one back.
    std::optional<TSweepCalibration>& SweepCalibration() { return FSweepCalibration; }
    const std::optional<TSweepCalibration>& SweepCalibration() const { return FSweepCalibration; }

    // The last calibration ran every stage of the estimator's mode and
    // ended with "Calibration done."; false before the first and after one
    // that failed or was aborted.
    bool CalibrationComplete() const { return FCalibrationComplete; }

    // Precise mode: runs a fixture compensation step (see
    // TCompensationStepRun) on the measurement stimulus, with the clips as
    // the step needs them, and goes back to the measurement when it is over.
    // The Start/Stop button stops a running step; the compensation keeps
    // what it had then.
    void btnCompensationClick(TCompensationStep Step, long double LoadOhms = 0);
    // The compensation every precise measurement applies (none while it is
    // empty); the front ends clear its steps, enter the input impedance and
    // keep it with the calibration.
    TFixtureCompensation& Compensation() { return FCompensation; }
    const TFixtureCompensation& Compensation() const { return FCompensation; }
    std::optional<TCompensationStep> CompensationRunning() const { return FStepRun.Running(); }
    // A compensation step may start: no calibration, sweep or step runs.
    bool CompensationAllowed() const;

    // Level handlers; non-zero drops the block.
    std::int32_t OnSaturationCalibr(std::int32_t Channel);
    std::int32_t OnSaturationMeasure(std::int32_t Channel);
    std::int32_t OnLowLevelMeasure(std::int32_t Channel);

    // Applies the chosen bit depth and sampling rate to the output chain and
    // makes the input chain follow what the output accepted.
    void cbBitsSamplingChange(void* Sender);

    // How long a start waits for a device that is still closing.
    static constexpr std::chrono::milliseconds CloseWaitBound{2000};
    // The measurement stimulus: tones 0 .. 9 an octave apart, the lowest with
    // a period of 1023 samples.
    static constexpr std::int32_t MultiSinMaxTone = 9;
    static constexpr std::int32_t MultiSinToneStep = 1;
    static constexpr std::int32_t MultiSinBaseLength = 1024;
    // The sweep's peak: that of the measurement multi-sine.
    static constexpr long double SweepPeak = 0.45L;

  private:
    bool Attached() const { return FSignalOut != nullptr && FSignalIn != nullptr; }
    // Stops both chains and pumps messages until both devices have closed;
    // false (logged) when that takes longer than CloseWaitBound, and false
    // for a click that comes in while another start waits.
    bool StopAndWait();
    // A stage started from the run control's own message: waits for both
    // devices to close, then logs Line and shows the stage; false when the
    // calibration was aborted meanwhile or the chains are gone.
    bool BeginDeferredStage(const std::string& Line, TCalibrationStage Stage);
    // Runs from the run control's own message, once the amplitude stage's
    // handler has returned: waits for both devices to close, then starts the
    // tone stage.
    void StartToneCalibration();
    // The calibration is over: the handlers of a measurement bound, the
    // button ready for the measurement.
    void EndCalibration(void* Sender);
    // The processor of every corrected block: the tone calibrator during the
    // tone stage, the estimator otherwise, whose windows a running
    // compensation step takes.
    std::int32_t ProcessBlock(TDataMatrix& Block);
    // The measurement stimulus and the estimator started on the measuring
    // wiring's settings; for a measurement and a compensation step.
    void StartMeasuring();
    // Runs from the run control's own message once the step's last window
    // is in: stops the chains and puts the part back.
    void EndCompensation();
    // Runs from the run control's own message once the tone stage's handler
    // has returned: waits for both devices to close, then starts the sweep
    // calibration.
    void StartSweepCalibration();
    // A new sweep estimator of Plan in Stage (measuring: with the sweep
    // calibration) and Plan's table played at full level, whole periods as
    // blocks; the first block after the start is dropped (the output may
    // start late).
    void StartSweepRun(const TSweepPlan& Plan, TSweepStage Stage);
    // The sweep calibration for FSweep, or a red line saying why there is none.
    void UseSweepCalibration();
    // A sweep block: one whole period for FSweep; non-zero ends a
    // calibration stage that has its periods (or has had too many blocks).
    std::int32_t ProcessSweepBlock(TDataMatrix& Block);
    // The calibration ended (Complete: every stage was done).
    void FinishCalibration(bool Complete);

    TRunControlView& FView;
    TImpedanceEstimator& FEstimator;
    TSignalOut* FSignalOut = nullptr;
    TSignalIn* FSignalIn = nullptr;
    TStartAction FStartAction = TStartAction::StartCalibration;
    bool FWaitingForClose = false;
    // Where ProcessBlock sends the corrected blocks.
    enum class TBlockUse { Estimator, ToneCalibrator, SweepCalibration, Sweep };
    TBlockUse FBlockUse = TBlockUse::Estimator;
    bool FCalibrationComplete = false;
    TToneCalibrator FToneCalibrator;
    TFixtureCompensation FCompensation;
    TCompensationStepRun FStepRun;
    std::uint32_t FBlocksInWindow = 0;
    std::unique_ptr<TSweepEstimator> FSweep;  // of the sweep or its calibration running
    std::optional<TSweepCalibration> FSweepCalibration;
    std::size_t FSweepBlocks = 0;       // blocks of the sweep run so far
    std::size_t FSweepSaturations = 0;  // blocks the sweep calibration lost to saturation
    // The run control's own messages: the tone and sweep stages' starts, the
    // end of a compensation step, the deferred stop of a lost device.
    platform::HWND FDeferred = 0;
};
