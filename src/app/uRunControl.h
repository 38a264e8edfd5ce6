// The run control: runs the calibration (offset, then amplitude; the precise
// mode adds the tone stage and, when asked, the sweep's), the measurement,
// the fixture compensation steps and the sweep, one at a time, in an explicit
// state (TRunState), and keeps the signal in range while a run goes on by
// moving input and output attenuation steps one factor of 2 at a time.
// Toolkit-free: the Qt window and the command-line program both call Start
// and Stop, and see the state, the log lines, the calibration results, the
// readings and the sweep through a TRunControlView.
//
// Main thread only. Start and Stop come from the front end; the capture's
// stop, start and level handlers from inside the capture device's
// notifications.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "uCalibration.h"
#include "uCompensationStepRun.h"
#include "uMessageLoop.h"
#include "uRunControlView.h"
#include "uRunState.h"
#include "uRunTexts.h"
#include "uSweepEstimator.h"
#include "uSweepStimulus.h"
#include "uTestLevel.h"
#include "uToneCalibrator.h"

class TImpedanceEstimator;
class TSignalIn;
class TSignalOut;

// A short step with a reference resistor of this many ohms or more is said
// to be imprecise.
inline constexpr long double ShortResistorLimit = 100;

class TRunControl {
  public:
    TRunControl(TRunControlView& View, TImpedanceEstimator& Estimator);
    ~TRunControl();
    TRunControl(const TRunControl&) = delete;
    TRunControl& operator=(const TRunControl&) = delete;

    // The wiring of the deferred start-up, once both chains exist: output
    // volume changes invalidate the capture, the estimator processes every
    // measurement block, the capture's start and stop reach the state, and
    // the block size starts at a tenth of a second. Call once per pair.
    void AttachChains(TSignalOut& SignalOut, TSignalIn& SignalIn);
    // Before the chains are freed, in either order: the output chain's mixer
    // change no longer reaches the input chain, and every handler is a no-op
    // afterwards.
    void DetachChains();

    // What a front end's one button starts while idle; the state (and with
    // it the wiring shown) follows.
    void ChooseMode(TRunMode Mode);
    // Starts the run of Mode, after stopping one that runs and waiting for
    // both devices to close. Calibration: the stages in their sequence, then
    // the chosen mode becomes Measurement. Measurement: the multi-sine and
    // the estimator until Stop. Sweep: SweepSettings at the chains' rate,
    // corrected by the sweep calibration of that rate (a red line when there
    // is none), until Stop.
    void Start(TRunMode Mode);
    // Stops what runs: a calibration is aborted, a compensation step
    // cancelled (the compensation keeps what it had).
    void Stop();
    const TRunState& State() const { return FState; }

    // The bit depth and sampling rate a front end chose (empty: the chains
    // keep what they have): applied to the output chain now and at every
    // calibration's start, the input chain following what the output took.
    void ChooseFormat(std::optional<std::uint16_t> Bits, std::optional<std::uint32_t> Sampling);

    // A device of the run is gone: the run stops (from the message loop, not
    // inside the device's notification) with a red line saying so; it can
    // be started again once the device is back.
    void OnDeviceLost(void* Sender);

    // Seconds of audio the estimator has taken since the measurement (or
    // step) started; the measurement's length is counted in samples.
    double MeasuredSeconds() const;

    // The sweep's limits and density (its rate is the chains'), and whether
    // a precise calibration ends with the sweep's stage.
    TSweepSettings SweepSettings;
    bool CalibrateSweep = false;

    // The calibration in use, one record: the set-up it was made for (of
    // SetUpKey), when, the input chain's offsets and gains, the tone ratios
    // (given to the estimator), the sweep calibration and the compensation
    // (whose working form is Compensation()). Made at the end of a
    // calibration that ran every stage of the estimator's mode, or put in
    // use by UseCalibration; none before, while a calibration runs and after
    // one that failed or was aborted.
    std::optional<TCalibration> Calibration() const;
    bool CalibrationComplete() const { return FCalibration.has_value(); }
    // Puts a kept calibration in use: its tables into the input chain, its
    // tone ratios into the estimator, its steps into the compensation. False,
    // with a sentence in Error and nothing changed, when its tables do not
    // fit the input; an input impedance that cannot be read again is left
    // out (Error says so, true).
    bool UseCalibration(const TCalibration& Entry, std::string& Error);
    // What a calibration made now is for; without it, the chains' devices,
    // format and the estimator's resistor, no bench.
    std::function<TCalibrationKey()> SetUpKey;
    // The sweep calibration of the one in use, at its rate; none without.
    std::optional<TSweepCalibration> SweepCalibration() const;

    // Precise mode: runs a fixture compensation step (see
    // TCompensationStepRun) on the measurement stimulus, the state saying
    // which (the clips follow it), and goes idle when it is over.
    // Stop ends a running step; the compensation keeps what it had then.
    void StartCompensation(TCompensationStep Step, long double LoadOhms = 0);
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

    // The card's full-scale output volts and the level asked for: every
    // measurement reading gets its voltage and current from it.
    TTestLevel Level;

    // The lines the run logs; a copy of DefaultRunTexts().
    TRunTexts Texts = DefaultRunTexts();

    // How long a start waits for a device that is still closing.
    static constexpr std::chrono::milliseconds CloseWaitBound{2000};
    // The octave table: tones 0 .. 9 an octave apart, the lowest with a
    // period of 1023 samples.
    static constexpr std::int32_t MultiSinMaxTone = 9;
    static constexpr std::int32_t MultiSinToneStep = 1;
    static constexpr std::int32_t MultiSinBaseLength = 1024;
    // The sweep's peak: that of the measurement multi-sine.
    static constexpr long double SweepPeak = 0.45L;

  private:
    bool Attached() const { return FSignalOut != nullptr && FSignalIn != nullptr; }
    void SetState(const TRunState& State);
    void SetActivity(TRunActivity Activity);
    void SetCapturing(bool Capturing);
    void Log(TLogKind Kind, TSeverity Severity, const std::string& Text);
    // Applies the chosen format to the chains.
    void ApplyFormat();
    // The one rule of the devices' common rate: both at the lower of their
    // two rates; false when they still differ (a device refused it).
    bool AlignRates();
    // Stops both chains and pumps messages until both devices have closed;
    // false (logged) when that takes longer than CloseWaitBound, and false
    // for a start that comes in while another start waits.
    bool StopAndWait();
    // The input chain's stop: the end of a calibration stage's capture, or
    // of any other run's.
    void OnCaptureStop();
    // The sequence of a calibration: begins Stage (its line, its state) and
    // starts its capture; the stages that need the output closed first are
    // started from the run control's own message, after the close (on kept
    // streams none waits).
    void BeginStage(TCalibrationStage Stage);
    void StartStageCapture(TCalibrationStage Stage);
    // The two halves of a stage's start: the output's signal, and the
    // input's capture (on open streams once the output plays the signal).
    void PlayStageSignal(TCalibrationStage Stage);
    void CaptureStage(TCalibrationStage Stage);
    // The output plays a new table: the capture of the stage waiting for it
    // starts.
    void OnOutputPlaying();
    // A precise calibration runs its stages on one pair of open streams:
    // set at every start, cleared (the streams closed) when it ends.
    void KeepStreamsOpen(bool On);
    // The capture of the stage running has ended: its result, then the
    // next stage or the end of the calibration.
    void EndStage();
    // What the stage that ended found (its lines logged).
    TCalibrationResult FinishStage(TCalibrationStage Stage);
    TCalibrationResult FinishOffsetStage();
    TCalibrationResult FinishAmplitudeStage();
    TCalibrationResult FinishToneStage();
    TCalibrationResult FinishSweepStage();
    // The calibration ended with Stage's Result (Complete: it is in use);
    // the chosen mode becomes Measurement.
    void EndCalibration(TCalibrationStage Stage, TCalibrationResult Result, bool Complete);
    // The processor of every corrected block: the tone calibrator during the
    // tone stage, the estimator otherwise, whose windows a running
    // compensation step takes.
    std::int32_t ProcessBlock(TDataMatrix& Block);
    // An uncorrected calibration block: its swing for the amplitude stage's
    // result, then the view's chart.
    std::int32_t TakeCalibrationBlock(TDataMatrix& Block);
    // The measurement stimulus and the estimator started on the measuring
    // wiring's settings; for a measurement and a compensation step.
    void StartMeasuring();
    // Loads the estimator mode's measurement table (MeasurementTable) into
    // the output, and its period as the input's block; for the measurement,
    // the tone stage and the compensation steps.
    void LoadMeasurementTable();
    // Runs from the run control's own message once the step's last window
    // is in: stops the chains and goes idle.
    void EndCompensation();
    // A new sweep estimator of Plan in Stage (measuring: with the sweep
    // calibration) and Plan's table played at full level, whole periods as
    // blocks; the first block after the start is dropped when the capture
    // cannot tell where the output's signal begins (see ProcessSweepBlock).
    void StartSweepRun(const TSweepPlan& Plan, TSweepStage Stage);
    // The halves of StartSweepRun: the estimator and the played table, and
    // the capture of whole periods.
    void PlaySweep(const TSweepPlan& Plan, TSweepStage Stage);
    void CaptureSweep();
    void StartSweep();
    // The sweep calibration for FSweep, or a red line saying why there is none.
    void UseSweepCalibration();
    // A sweep block: one whole period for FSweep; non-zero ends a
    // calibration stage that has its periods (or has had too many blocks).
    std::int32_t ProcessSweepBlock(TDataMatrix& Block);
    // Every output to step 0: the level control starts from full level.
    void ResetOutputSteps();

    TRunControlView& FView;
    TImpedanceEstimator& FEstimator;
    TSignalOut* FSignalOut = nullptr;
    TSignalIn* FSignalIn = nullptr;
    TRunState FState;
    std::optional<std::uint16_t> FChosenBits;
    std::optional<std::uint32_t> FChosenSampling;
    bool FWaitingForClose = false;
    // The stage's capture runs: its end is the stage's end (a stop while a
    // later stage waits for the close is not).
    bool FStageCapturing = false;
    // Where ProcessBlock sends the corrected blocks.
    enum class TBlockUse { Estimator, ToneCalibrator, SweepCalibration, Sweep };
    TBlockUse FBlockUse = TBlockUse::Estimator;
    std::optional<TCalibration> FCalibration;
    // The sweep stage's ratios, until the calibration that made them ends.
    std::optional<TSweepCalibration> FSweepMade;
    TToneCalibrator FToneCalibrator;
    TFixtureCompensation FCompensation;
    TCompensationStepRun FStepRun;
    std::size_t FSettlingBlocks = 0;          // left out after the measurement table starts
    std::uint64_t FWindowSamples = 0;         // the estimator's window under way
    std::uint64_t FMeasuredSamples = 0;       // since the measurement or step started
    std::vector<long double> FSwings;         // per channel, over the amplitude stage's blocks
    std::unique_ptr<TSweepEstimator> FSweep;  // of the sweep or its calibration running
    std::size_t FSweepBlocks = 0;             // blocks of the sweep run so far
    std::size_t FSweepSaturations = 0;        // blocks the sweep calibration lost to saturation
    // The stage a posted message starts once the devices have closed.
    std::optional<TCalibrationStage> FPendingStage;
    // The calibration's stages run on open streams (see KeepStreamsOpen),
    // and the stage whose capture waits for the output to play its signal.
    bool FStreamsKept = false;
    std::optional<TCalibrationStage> FAwaitingSignal;
    // The run control's own messages: a stage's deferred start, the end of
    // a compensation step or of the sweep calibration, the deferred stop of
    // a lost device.
    platform::HWND FDeferred = 0;
};
