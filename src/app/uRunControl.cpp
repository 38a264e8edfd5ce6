#include "uRunControl.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "uCalibrationSummary.h"
#include "uChainCalibration.h"
#include "uImpedanceEstimator.h"
#include "uKeptCalibration.h"
#include "uMeasurementStimulus.h"
#include "uMessageLoop.h"
#include "uReadingFormat.h"
#include "uSignalIn.h"
#include "uSignalOut.h"
#include "uStoredCompensation.h"

namespace {

// Assumes two channels: 0 gives 1, and any other index gives 0.
std::int32_t OtherChannel(std::int32_t Channel) { return Channel == 0 ? 1 : 0; }

// The run control's own messages: start a stage once the devices have
// closed (the stage in WParam), end a compensation step, end the sweep
// calibration, stop for a lost device.
constexpr platform::UINT StartStageMessage = 1;
constexpr platform::UINT EndCompensationMessage = 2;
constexpr platform::UINT EndSweepCalibrationMessage = 4;
constexpr platform::UINT StopForLostDevice = 0x8101;

// Whole periods the sweep calibration takes: two give its own uncertainty.
// It ends at the first period without signal, and gives up when the input
// saturated this often (each saturation lowers the output a step).
constexpr std::size_t SweepCalibrationPeriods = 2;
constexpr std::size_t SweepCalibrationSaturations = 8;

// The trapezium swings 0.9 of full scale at full volume; a channel whose
// swing stays below 0.05 through the whole amplitude stage (25 dB less, at
// or below the noise of an 8-bit card) saw no signal.
constexpr long double MinCalibrationSwing = 0.05L;

}  // namespace

TRunControl::TRunControl(TRunControlView& View, TImpedanceEstimator& Estimator)
    : FView(View), FEstimator(Estimator), FStepRun(FCompensation, [this](const std::string& Text, bool Ok) {
          Log(TLogKind::Compensation, Ok ? TSeverity::Info : TSeverity::Error, Text);
      }) {
    FEstimator.OnReading = [this](const TReadingRecord& Reading) {
        TReadingRecord WithLevel = Reading;
        if (Attached() && FState.Activity == TRunActivity::Measuring)
            if (const std::string Line = Level.TakeReading(WithLevel, *FSignalOut, FEstimator.RefResistor);
                !Line.empty())
                Log(TLogKind::Level, TSeverity::Error, Line);
        FView.OnReading(WithLevel);
    };
    FDeferred = platform::AllocateHWnd([this](const platform::TMessage& Message) {
        if (Message.Msg == StartStageMessage &&
            FPendingStage == static_cast<TCalibrationStage>(Message.WParam)) {
            FPendingStage.reset();
            BeginStage(static_cast<TCalibrationStage>(Message.WParam));
        }
        if (Message.Msg == EndCompensationMessage) EndCompensation();
        if (Message.Msg == EndSweepCalibrationMessage && Attached() &&
            FBlockUse == TBlockUse::SweepCalibration)
            FSignalIn->Stop();
        if (Message.Msg != StopForLostDevice || !Attached() || FState.Activity == TRunActivity::Idle) return;
        Log(TLogKind::Device, TSeverity::Error, Texts.DeviceGone);
        Stop();
    });
}

TRunControl::~TRunControl() {
    FEstimator.OnReading = nullptr;
    platform::DeallocateHWnd(FDeferred);
}

void TRunControl::Log(TLogKind Kind, TSeverity Severity, const std::string& Text) {
    FView.OnLog(Kind, Severity, Text);
}

void TRunControl::SetState(const TRunState& State) {
    if (State == FState) return;
    FState = State;
    FView.OnState(FState);
}

void TRunControl::SetActivity(TRunActivity Activity) {
    TRunState State = FState;
    State.Activity = Activity;
    SetState(State);
}

void TRunControl::SetCapturing(bool Capturing) {
    TRunState State = FState;
    State.Capturing = Capturing;
    SetState(State);
}

// Only posts, so that the chains are not stopped from within the lost device's own notification.
void TRunControl::OnDeviceLost(void*) { platform::PostMessage(FDeferred, StopForLostDevice, 0, 0); }

double TRunControl::MeasuredSeconds() const {
    if (!Attached() || FSignalIn->GetSampling() == 0) return 0;
    return static_cast<double>(FMeasuredSamples) / FSignalIn->GetSampling();
}

std::int32_t TRunControl::ProcessBlock(TDataMatrix& Block) {
    if (FSettlingBlocks > 0 &&
        (FBlockUse == TBlockUse::ToneCalibrator || FBlockUse == TBlockUse::Estimator)) {
        --FSettlingBlocks;
        if (FBlockUse == TBlockUse::ToneCalibrator || !FSignalIn->CapturesSteadyState()) return 0;
    }
    if (FBlockUse == TBlockUse::ToneCalibrator) return FToneCalibrator.ProcessBlock(Block);
    if (FBlockUse != TBlockUse::Estimator) return ProcessSweepBlock(Block);
    const std::uint64_t Outputs = FEstimator.OutputCount();
    const std::uint64_t Length = Block.empty() ? 0 : Block[0].size();
    // Counted first: a reading the block ends sees its own length counted.
    FWindowSamples += Length;
    FMeasuredSamples += Length;
    const std::int32_t Result = FEstimator.ProcessBlock(Block);
    if (FEstimator.OutputCount() == Outputs) return Result;
    const long double Seconds = static_cast<long double>(FWindowSamples) /
                                static_cast<long double>(std::max<std::uint32_t>(FEstimator.Sampling, 1));
    FWindowSamples = 0;
    // The chains are stopped from the message loop, not from inside their block.
    if (FStepRun.Running() && FStepRun.AddWindow(FEstimator.RawImpedances(), Seconds))
        platform::PostMessage(FDeferred, EndCompensationMessage, 0, 0);
    return Result;
}

void TRunControl::AttachChains(TSignalOut& SignalOut, TSignalIn& SignalIn) {
    FSignalOut = &SignalOut;
    FSignalIn = &SignalIn;
    SignalOut.SetOnMixerChange([&SignalIn](void* Sender) { SignalIn.Invalidate(Sender); });
    SignalIn.AddProcessor([this](TDataMatrix& Block) { return ProcessBlock(Block); });
    SignalIn.OnStart = [this](void*) { SetCapturing(true); };
    SignalIn.SetOnStop([this](void*) { OnCaptureStop(); });
    SignalIn.SetOnCalibrData([this](TDataMatrix& Block) { return TakeCalibrationBlock(Block); });
    SignalOut.SetOnLost([this](void* Sender) { OnDeviceLost(Sender); });
    SignalOut.SetOnPlaying([this](void*) { OnOutputPlaying(); });
    SignalIn.SetOnLost([this](void* Sender) { OnDeviceLost(Sender); });
    SignalIn.BlockSize = SignalIn.GetSampling() / 10;
}

void TRunControl::DetachChains() {
    // The front ends free the input chain first; a change of an output
    // control while the output chain closes must not reach it.
    if (FSignalOut != nullptr) FSignalOut->SetOnMixerChange(nullptr);
    if (FSignalOut != nullptr) FSignalOut->SetOnLost(nullptr);
    if (FSignalOut != nullptr) FSignalOut->SetOnPlaying(nullptr);
    if (FSignalIn != nullptr) FSignalIn->SetOnLost(nullptr);
    FSignalOut = nullptr;
    FSignalIn = nullptr;
}

void TRunControl::ChooseMode(TRunMode Mode) {
    TRunState State = FState;
    State.Chosen = Mode;
    SetState(State);
}

void TRunControl::ChooseFormat(std::optional<std::uint16_t> Bits, std::optional<std::uint32_t> Sampling) {
    FChosenBits = Bits;
    FChosenSampling = Sampling;
    ApplyFormat();
}

void TRunControl::ApplyFormat() {
    if (!Attached()) return;
    if (FChosenBits) FSignalOut->SetBits(*FChosenBits);
    FSignalIn->SetBits(FSignalOut->GetBits());
    if (FChosenSampling) FSignalOut->SetSampling(*FChosenSampling);
    FSignalIn->SetSampling(FSignalOut->GetSampling());
    AlignRates();
}

bool TRunControl::AlignRates() {
    const std::uint32_t Rate = std::min(FSignalOut->GetSampling(), FSignalIn->GetSampling());
    FSignalOut->SetSampling(Rate);
    FSignalIn->SetSampling(Rate);
    return FSignalOut->GetSampling() == FSignalIn->GetSampling();
}

bool TRunControl::StopAndWait() {
    // A start that arrives while an earlier start waits below is dropped.
    if (FWaitingForClose) return false;
    FSignalIn->Stop();
    FSignalOut->Stop();
    // A device closes asynchronously, and while it is open its format setters
    // and table builders ignore every request; so a start right after a stop
    // (a quick second click) waits for the close instead of being lost.
    const auto Closed = [this] { return !FSignalIn->IsActive() && !FSignalOut->IsActive(); };
    if (Closed()) return true;
    FWaitingForClose = true;
    const bool Done = platform::RunUntil(Closed, CloseWaitBound);
    FWaitingForClose = false;
    if (!Done) Log(TLogKind::Device, TSeverity::Error, Texts.StillClosing);
    return Done;
}

void TRunControl::ResetOutputSteps() {
    for (std::int32_t c = 0; c < FSignalOut->GetChannelCount(); ++c) FSignalOut->SetVolumeStep(c, 0);
}

void TRunControl::Start(TRunMode Mode) {
    if (!Attached()) return;
    if (FWaitingForClose) return;
    if (FState.Activity != TRunActivity::Idle) Stop();
    if (!StopAndWait()) return;
    ChooseMode(Mode);
    // The precise reading captures as soon as the stream holds the signal
    // and ends an amplitude step once its gains are known; the described
    // one keeps its fixed lengths.
    FSignalIn->SetPreciseTiming(FEstimator.Mode == TEstimatorMode::Precise);
    // Its stages share the bridged wiring: the precise calibration changes
    // the signal and the capture on the open streams.
    KeepStreamsOpen(Mode == TRunMode::Calibration && FEstimator.Mode == TEstimatorMode::Precise);
    switch (Mode) {
        case TRunMode::Calibration:
            // The input's tables are made anew; the ratios of the old
            // calibration are of the blocks its tables corrected.
            FCalibration.reset();
            FSweepMade.reset();
            FEstimator.ToneRatios.reset();
            FBlockUse = TBlockUse::Estimator;
            FSwings.clear();
            ApplyFormat();
            FSignalIn->SetOnSaturation([this](std::int32_t Channel) { return OnSaturationCalibr(Channel); });
            FSignalIn->SetOnLowLevel(nullptr);
            BeginStage(TCalibrationStage::Offset);
            break;
        case TRunMode::Measurement:
            Log(TLogKind::Run, TSeverity::Info, Texts.StartMeasurement);
            SetActivity(TRunActivity::Measuring);
            StartMeasuring();
            break;
        case TRunMode::Sweep:
            StartSweep();
            break;
    }
}

void TRunControl::Stop() {
    if (!Attached()) return;
    const TRunActivity Was = FState.Activity;
    if (Was == TRunActivity::Compensating) {
        FStepRun.Cancel();
        Log(TLogKind::Compensation, TSeverity::Error, Texts.CompensationAborted);
    }
    if (Was == TRunActivity::Calibrating) {
        FSweep.reset();
        FPendingStage.reset();
        FAwaitingSignal.reset();
        FStageCapturing = false;
        // Binding the stop handler again ends the input chain's own
        // sequence of a stage's attenuation steps.
        FSignalIn->SetOnStop([this](void*) { OnCaptureStop(); });
    }
    FBlockUse = TBlockUse::Estimator;
    FSignalIn->Stop();
    FSignalOut->Stop();
    switch (Was) {
        case TRunActivity::Idle:
            return;
        case TRunActivity::Calibrating: {
            Log(TLogKind::Calibration, TSeverity::Error, Texts.CalibrationAborted);
            TCalibrationResult Result;
            Result.Outcome = TStageOutcome::Aborted;
            EndCalibration(FState.Stage, Result, false);
            break;
        }
        case TRunActivity::Measuring:
        case TRunActivity::Compensating:
            Log(TLogKind::Run, TSeverity::Info, Texts.StopMeasurement);
            break;
        case TRunActivity::Sweeping:
            Log(TLogKind::Sweep, TSeverity::Info, Texts.StopSweep);
            break;
    }
    TRunState State = FState;
    State.Activity = TRunActivity::Idle;
    // A capture that has already ended reports no stop again.
    State.Capturing = State.Capturing && FSignalIn->IsActive();
    SetState(State);
}

void TRunControl::OnCaptureStop() {
    if (!Attached()) return;
    if (FState.Activity == TRunActivity::Calibrating) {
        // A stop while a later stage waits for the close is not a stage's end.
        if (!FStageCapturing) return;
        FStageCapturing = false;
        EndStage();
        return;
    }
    SetCapturing(false);
}

void TRunControl::BeginStage(TCalibrationStage Stage) {
    if (!Attached()) return;
    if (Stage != TCalibrationStage::Offset) {
        // Started from the run control's own message: aborted meanwhile
        // (also while waiting for the close), or the devices do not close.
        if (FState.Activity != TRunActivity::Calibrating) return;
        if (StageWaitsForClose(Stage) && !FStreamsKept && !StopAndWait()) {
            TCalibrationResult Result;
            Result.Outcome = TStageOutcome::Failed;
            Result.Summary = Texts.StillClosing;
            EndCalibration(FState.Stage, Result, false);
            return;
        }
        if (FState.Activity != TRunActivity::Calibrating) return;
    }
    const std::string* Lines[] = {&Texts.OffsetStage, &Texts.AmplitudeStage, &Texts.ToneStage,
                                  &Texts.SweepStage};
    Log(TLogKind::Calibration, TSeverity::Info, *Lines[static_cast<std::size_t>(Stage)]);
    TRunState State = FState;
    State.Activity = TRunActivity::Calibrating;
    State.Stage = Stage;
    SetState(State);
    StartStageCapture(Stage);
}

void TRunControl::StartStageCapture(TCalibrationStage Stage) {
    FStageCapturing = true;
    PlayStageSignal(Stage);
    // A stage's capture on open streams starts once its signal plays (a
    // refused open says so at once: the stage then hears no signal).
    if (FStreamsKept && Stage != TCalibrationStage::Offset && FSignalOut->LostNotice().empty()) {
        FAwaitingSignal = Stage;
        return;
    }
    CaptureStage(Stage);
}

void TRunControl::PlayStageSignal(TCalibrationStage Stage) {
    switch (Stage) {
        case TCalibrationStage::Offset:
            break;
        case TCalibrationStage::Amplitude:
            ResetOutputSteps();
            FSignalOut->Trapezium(0.0001L, 0.001L);
            break;
        case TCalibrationStage::Tone:
            ResetOutputSteps();
            LoadMeasurementTable();
            break;
        case TCalibrationStage::Sweep:
            FBlockUse = TBlockUse::SweepCalibration;
            PlaySweep(PlanSweep(SweepCalibrationSettings(FSignalIn->GetSampling())), TSweepStage::Bridged);
            break;
    }
}

void TRunControl::CaptureStage(TCalibrationStage Stage) {
    switch (Stage) {
        case TCalibrationStage::Offset:
            FSignalIn->StartOffsetCalibration();
            break;
        case TCalibrationStage::Amplitude:
            FSignalIn->StartAmplitudeCalibration(static_cast<long double>(FSignalOut->GetSampling()) /
                                                 static_cast<long double>(FSignalOut->GetBufferLength()));
            break;
        case TCalibrationStage::Tone:
            // The ratios serve the reading's window: pooled readings pool
            // Average windows of the speed.
            FToneCalibrator.Start(
                FSignalIn->GetSampling(), FSignalIn->BlockSize,
                WindowBlocks(FEstimator.Speed, FSignalIn->GetSampling(), FSignalIn->BlockSize) *
                    std::max<std::uint32_t>(FEstimator.Average, 1));
            FBlockUse = TBlockUse::ToneCalibrator;
            FSignalIn->SetStep(0, 0);
            FSignalIn->SetStep(1, 0);
            FSignalIn->StartMeasurement();
            break;
        case TCalibrationStage::Sweep:
            CaptureSweep();
            break;
    }
}

void TRunControl::OnOutputPlaying() {
    if (!Attached() || !FAwaitingSignal) return;
    const TCalibrationStage Stage = *FAwaitingSignal;
    FAwaitingSignal.reset();
    if (FState.Activity == TRunActivity::Calibrating && FState.Stage == Stage) CaptureStage(Stage);
}

void TRunControl::KeepStreamsOpen(bool On) {
    FStreamsKept = On;
    FAwaitingSignal.reset();
    FSignalIn->SetKeepOpen(On);
    FSignalOut->SetReplacesWhilePlaying(On);
    // An output that does not start playing (a failure inside its open)
    // leaves the stage to hear no signal, as a capture of its own would.
    const auto Bound = std::chrono::duration_cast<std::chrono::milliseconds>(CloseWaitBound).count();
    FSignalIn->SetHoldBound(static_cast<std::uint64_t>(FSignalIn->GetSampling()) * Bound / 1000,
                            [this](void*) { OnOutputPlaying(); });
}

void TRunControl::EndStage() {
    const TCalibrationStage Stage = FState.Stage;
    // Every stage but the silent offset stage leaves a signal playing; on
    // open streams the calibration's end closes them.
    if (Stage != TCalibrationStage::Offset && !FStreamsKept) {
        FBlockUse = TBlockUse::Estimator;
        FSignalIn->Stop();
        FSignalOut->Stop();
    }
    const TCalibrationResult Result = FinishStage(Stage);
    if (Result.Outcome == TStageOutcome::Failed) {
        // A failed sweep stage leaves the ten tones calibrated.
        EndCalibration(Stage, Result, Stage == TCalibrationStage::Sweep);
        return;
    }
    const std::optional<TCalibrationStage> Next =
        NextCalibrationStage(Stage, FEstimator.Mode, CalibrateSweep);
    if (!Next) {
        EndCalibration(Stage, Result, true);
        return;
    }
    FView.OnCalibrationResult(Stage, Result);
    if (!StageWaitsForClose(*Next) || FStreamsKept) {
        BeginStage(*Next);
        return;
    }
    // The output still plays the last stage's signal; the next stage waits
    // for it to close, which must not happen inside this close notification.
    FPendingStage = *Next;
    platform::PostMessage(FDeferred, StartStageMessage, static_cast<platform::WPARAM>(*Next), 0);
}

TCalibrationResult TRunControl::FinishStage(TCalibrationStage Stage) {
    switch (Stage) {
        case TCalibrationStage::Offset:
            return FinishOffsetStage();
        case TCalibrationStage::Amplitude:
            return FinishAmplitudeStage();
        case TCalibrationStage::Tone:
            return FinishToneStage();
        case TCalibrationStage::Sweep:
            break;
    }
    return FinishSweepStage();
}

TCalibrationResult TRunControl::FinishOffsetStage() {
    TCalibrationResult Result;
    Result.Summary = OffsetSummary(FSignalIn->Calibration());
    return Result;
}

TCalibrationResult TRunControl::FinishAmplitudeStage() {
    TCalibrationResult Result;
    Result.Summary = GainSummary(FSignalIn->Calibration());
    Result.Gains = InputGains(FSignalIn->Calibration());
    const long double Swing = FSwings.empty() ? 0 : *std::min_element(FSwings.begin(), FSwings.end());
    if (FSignalIn->GetStepCount() == 0 || FSwings.size() < 2 || Swing < MinCalibrationSwing)
        Result.Outcome = TStageOutcome::NoSignal;
    return Result;
}

TCalibrationResult TRunControl::FinishToneStage() {
    TCalibrationResult Result;
    TToneRatios Ratios;
    std::string Error;
    if (!FToneCalibrator.Finish(Ratios, Error)) {
        FEstimator.ToneRatios.reset();
        Log(TLogKind::Calibration, TSeverity::Error, "Tone calibration failed: " + Error + ".");
        Log(TLogKind::Calibration, TSeverity::Error, Texts.ToneIncomplete);
        Result.Outcome = TStageOutcome::Failed;
        Result.Summary = Error;
        return Result;
    }
    FEstimator.ToneRatios = std::move(Ratios);
    Log(TLogKind::Calibration, TSeverity::Info, TToneCalibrator::Summary(*FEstimator.ToneRatios));
    Result.Summary = TToneCalibrator::RangeText(*FEstimator.ToneRatios);
    return Result;
}

TCalibrationResult TRunControl::FinishSweepStage() {
    TCalibrationResult Result;
    // Only a stage that ended on its own periods counts: a stop from
    // elsewhere (a closing device) leaves it short.
    std::string Error;
    if (!FSweep)
        Error = "it did not start";
    else if (FSweepSaturations >= SweepCalibrationSaturations)
        Error = "the input saturated; lower the level";
    else if (FSweep->BadPeriods() == 0 && FSweep->Periods() < SweepCalibrationPeriods)
        Error = "it ended after " + std::to_string(FSweep->Periods()) + " of " +
                std::to_string(SweepCalibrationPeriods) + " periods";
    if (!Error.empty() || !FSweep->AcceptCalibration(Error)) {
        // The channels' and the tones' calibration stand: the ten tones are
        // read as calibrated, sweeps are not.
        FSweep.reset();
        Log(TLogKind::Calibration, TSeverity::Error, "Sweep calibration failed: " + Error + ".");
        Log(TLogKind::Calibration, TSeverity::Error, Texts.SweepNotCorrected);
        Result.Outcome = TStageOutcome::Failed;
        Result.Summary = Error;
        return Result;
    }
    FSweepMade = TSweepCalibration{FSweep->Plan().Sampling, FSweep->CalibrationRatios()};
    Log(TLogKind::Calibration, TSeverity::Info, FSweep->CalibrationSummary("Sweep calibration"));
    Result.Summary = FSweep->CalibrationRange();
    FSweep.reset();
    return Result;
}

void TRunControl::EndCalibration(TCalibrationStage Stage, TCalibrationResult Result, bool Complete) {
    FBlockUse = TBlockUse::Estimator;
    FStageCapturing = false;
    FPendingStage.reset();
    if (FStreamsKept) {
        KeepStreamsOpen(false);
        FSignalIn->Stop();
        FSignalOut->Stop();
    }
    if (Complete && FSignalIn->Calibration() != nullptr)
        FCalibration = MakeCalibration(
            SetUpKey ? SetUpKey()
                     : ChainSetUp(*FSignalOut, *FSignalIn, static_cast<double>(FEstimator.RefResistor), ""),
            std::time(nullptr), *FSignalIn->Calibration(), FEstimator.ToneRatios, FCompensation, FSweepMade);
    FSweepMade.reset();
    Result.Ended = true;
    Result.Complete = Complete;
    TRunState State = FState;
    State.Activity = TRunActivity::Idle;
    State.Capturing = false;
    // A calibration that ran to its end hands over to the measurement; an
    // aborted one leaves the calibration chosen.
    if (Result.Outcome != TStageOutcome::Aborted) State.Chosen = TRunMode::Measurement;
    SetState(State);
    FView.OnCalibrationResult(Stage, Result);
    if (Complete) Log(TLogKind::Calibration, TSeverity::Info, Texts.CalibrationDone);
}

std::int32_t TRunControl::TakeCalibrationBlock(TDataMatrix& Block) {
    if (FState.Activity == TRunActivity::Calibrating && FState.Stage == TCalibrationStage::Amplitude) {
        FSwings.resize(std::max(FSwings.size(), Block.size()), 0);
        for (std::size_t c = 0; c < Block.size(); ++c) {
            if (Block[c].empty()) continue;
            const auto [Low, High] = std::minmax_element(Block[c].begin(), Block[c].end());
            FSwings[c] = std::max(FSwings[c], *High - *Low);
        }
    }
    FView.OnCalibrationBlock(Block);
    return 0;
}

void TRunControl::StartSweepRun(const TSweepPlan& Plan, TSweepStage Stage) {
    PlaySweep(Plan, Stage);
    CaptureSweep();
}

void TRunControl::PlaySweep(const TSweepPlan& Plan, TSweepStage Stage) {
    FSweep = std::make_unique<TSweepEstimator>(Plan);
    FSweep->RefResistor = FEstimator.RefResistor;
    FSweep->Swap = FEstimator.Swap;
    // The input's level check drops clipped blocks before they get here.
    FSweep->DropClipped = false;
    FSweep->Begin(Stage);
    if (Stage == TSweepStage::Measuring) UseSweepCalibration();
    FSweepBlocks = 0;
    FSweepSaturations = 0;
    ResetOutputSteps();
    FSignalOut->LoopTable(SweepTable(Plan, SweepPeak));
}

void TRunControl::CaptureSweep() {
    if (!FSweep) return;
    FSignalIn->BlockSize = static_cast<std::uint32_t>(FSweep->Plan().Length);
    FSignalIn->SetStep(0, 0);
    FSignalIn->SetStep(1, 0);
    FSignalIn->StartMeasurement();
}

std::int32_t TRunControl::ProcessSweepBlock(TDataMatrix& Block) {
    if (!FSweep || Block.size() < 2) return 0;
    // The stimulus loops from the output's start and the impedance is the
    // ratio of the two inputs, so a block of one period may begin anywhere in
    // the period. A capture behind the stream's lead holds the looping signal
    // from its first block (the bench's circuit answers in its steady state);
    // one that cannot tell where the signal begins drops its first period.
    if (FSweepBlocks++ == 0 && !FSignalIn->CapturesFromTheSignal()) return 0;
    const std::size_t Before = FSweep->Periods();
    FSweep->ProcessPeriod(Block[0], Block[1]);
    if (FBlockUse == TBlockUse::SweepCalibration)
        return FSweep->Periods() >= SweepCalibrationPeriods || FSweep->BadPeriods() > 0 ? 1 : 0;
    if (FSweep->Periods() != Before) FView.OnSweep({FSweep->Plan(), FSweep->Points(), FSweep->Periods()});
    return 0;
}

void TRunControl::StartSweep() {
    // The played bins are the analysed ones only at one rate.
    if (!AlignRates()) {
        Log(TLogKind::Sweep, TSeverity::Error,
            "Can not sweep: the output and the input do not run at one rate (" +
                std::to_string(FSignalOut->GetSampling()) + " and " +
                std::to_string(FSignalIn->GetSampling()) + " Hz).");
        return;
    }
    TSweepSettings Settings = SweepSettings;
    Settings.Sampling = FSignalIn->GetSampling();
    std::string Error;
    if (!CheckSweepSettings(Settings, Error)) {
        Log(TLogKind::Sweep, TSeverity::Error, "Can not sweep: " + Error + ".");
        return;
    }
    const TSweepPlan Plan = PlanSweep(Settings);
    Log(TLogKind::Sweep, TSeverity::Info,
        "Start sweep: " + std::to_string(Plan.Bins.size()) + " tones, " +
            FormatFixed(static_cast<long double>(Plan.Length) / Plan.Sampling, 2) +
            " s a period, crest factor " + FormatFixed(Plan.CrestFactor, 2) + ".");
    FBlockUse = TBlockUse::Sweep;
    FSignalIn->SetOnSaturation([this](std::int32_t Channel) { return OnSaturationMeasure(Channel); });
    FSignalIn->SetOnLowLevel([this](std::int32_t Channel) { return OnLowLevelMeasure(Channel); });
    SetActivity(TRunActivity::Sweeping);
    StartSweepRun(Plan, TSweepStage::Measuring);
    FView.OnSweep({Plan, {}, 0});
}

std::optional<TCalibration> TRunControl::Calibration() const {
    std::optional<TCalibration> InUse = FCalibration;
    if (InUse) InUse->Compensation = StoreCompensation(FCompensation);
    return InUse;
}

bool TRunControl::UseCalibration(const TCalibration& Entry, std::string& Error) {
    if (!Attached() || FSignalIn->Calibration() == nullptr) {
        Error = "The kept calibration cannot be used: there is no input.";
        return false;
    }
    std::optional<TSweepCalibration> Sweep;
    if (!ApplyCalibration(Entry, *FSignalIn->Calibration(), FEstimator.ToneRatios, FCompensation, Sweep,
                          Error))
        return false;
    FCalibration = Entry;
    return true;
}

std::optional<TSweepCalibration> TRunControl::SweepCalibration() const {
    if (!FCalibration || FCalibration->SweepTones.Freq.empty()) return std::nullopt;
    return TSweepCalibration{FCalibration->Key.Sampling, FCalibration->SweepTones};
}

void TRunControl::UseSweepCalibration() {
    const std::uint32_t Rate = FSweep->Plan().Sampling;
    std::string Error;
    const std::optional<TSweepCalibration> InUse = SweepCalibration();
    if (!InUse || InUse->Sampling != Rate)
        Log(TLogKind::Sweep, TSeverity::Error,
            "No sweep calibration for " + std::to_string(Rate) + " Hz: the sweep is not tone corrected.");
    else if (!FSweep->UseCalibration(InUse->Ratios, Error))
        Log(TLogKind::Sweep, TSeverity::Error,
            "The sweep calibration does not serve this sweep (" + Error +
                "): the sweep is not tone corrected.");
}

void TRunControl::StartMeasuring() {
    FBlockUse = TBlockUse::Estimator;
    ResetOutputSteps();
    AlignRates();
    LoadMeasurementTable();
    FSignalIn->SetOnSaturation([this](std::int32_t Channel) { return OnSaturationMeasure(Channel); });
    FSignalIn->SetOnLowLevel([this](std::int32_t Channel) { return OnLowLevelMeasure(Channel); });
    FEstimator.Reset();
    FEstimator.Sampling = FSignalIn->GetSampling();
    if (FEstimator.Mode == TEstimatorMode::Precise && FEstimator.ToneRatios &&
        !ToneRatiosMatch(*FEstimator.ToneRatios, FEstimator.Sampling, FSignalIn->BlockSize))
        Log(TLogKind::Calibration, TSeverity::Error,
            "The tone calibration does not match " + std::to_string(FEstimator.Sampling) +
                " Hz: readings are not tone corrected.");
    FCompensation.SetRefResistor(FEstimator.RefResistor);
    FEstimator.Correction = FCompensation.IsEmpty() ? nullptr : &FCompensation;
    FWindowSamples = 0;
    FMeasuredSamples = 0;
    Level.Begin(*FSignalOut);
    FSignalIn->SetStep(0, 0);
    FSignalIn->SetStep(1, 0);
    FSignalIn->StartMeasurement();
}

void TRunControl::LoadMeasurementTable() {
    const std::uint32_t Rate = FSignalOut->GetSampling();
    const bool Precise = PlaysPreciseTable(FEstimator.Mode, Rate);
    if (Precise)
        FSignalOut->LoopTable(MeasurementTable(Rate, 1, FEstimator.Mode).front());
    else
        FSignalOut->MultiSin(MultiSinMaxTone, MultiSinToneStep, MultiSinBaseLength);
    FSignalIn->BlockSize = FSignalOut->GetBufferLength();
    // The first period may hold the output's late start: a step whose
    // leakage falls as 1/f, which the precise table's lowest tones (30 Hz)
    // read well above the noise. The measurement keeps it where the capture
    // holds the loop's steady state from the stream's lead on (ProcessBlock);
    // the tone stage drops it.
    FSettlingBlocks = Precise ? 1 : 0;
}

bool TRunControl::CompensationAllowed() const {
    return Attached() && FState.Activity != TRunActivity::Calibrating &&
           FState.Activity != TRunActivity::Sweeping && FState.Activity != TRunActivity::Compensating;
}

void TRunControl::StartCompensation(TCompensationStep Step, long double LoadOhms) {
    if (!Attached()) return;
    if (!CompensationAllowed()) {
        Log(TLogKind::Compensation, TSeverity::Error,
            "Compensation: stop the calibration or the sweep first.");
        return;
    }
    if (FEstimator.Mode != TEstimatorMode::Precise) {
        Log(TLogKind::Compensation, TSeverity::Error, "Fixture compensation needs the precise reading.");
        return;
    }
    // A short's few milliohms are a tiny part of a large reference
    // resistor's voltage: the step is taken, and the user told.
    if (Step == TCompensationStep::Short && FEstimator.RefResistor >= ShortResistorLimit)
        Log(TLogKind::Compensation, TSeverity::Error,
            "Short: use a reference resistor near the short's impedance (10 ohm) for a precise short.");
    if (FState.Activity == TRunActivity::Measuring) SetActivity(TRunActivity::Idle);
    if (!StopAndWait()) return;
    FSignalIn->SetPreciseTiming(true);
    FStepRun.SpotHz = FEstimator.SpotFrequency;
    if (!FStepRun.Start(Step, LoadOhms)) return;
    TRunState State = FState;
    State.Activity = TRunActivity::Compensating;
    State.Step = Step;
    State.LoadOhms = LoadOhms;
    SetState(State);
    StartMeasuring();
}

void TRunControl::EndCompensation() {
    if (!Attached() || FState.Activity != TRunActivity::Compensating) return;
    FSignalIn->Stop();
    FSignalOut->Stop();
    // The part back between the clips.
    TRunState State = FState;
    State.Activity = TRunActivity::Idle;
    State.Capturing = State.Capturing && FSignalIn->IsActive();
    SetState(State);
}

std::int32_t TRunControl::OnSaturationCalibr(std::int32_t Channel) {
    Log(TLogKind::Level, TSeverity::Error, "Saturation. Channel: " + std::to_string(Channel));
    if (!Attached()) return 1;
    // The chains are stopped from the message loop, not from inside their block.
    if (FBlockUse == TBlockUse::SweepCalibration && ++FSweepSaturations == SweepCalibrationSaturations)
        platform::PostMessage(FDeferred, EndSweepCalibrationMessage, 0, 0);
    const std::int32_t Other = OtherChannel(Channel);
    const std::int32_t Step = FSignalOut->GetVolumeStep(Channel);
    const std::int32_t OtherStep = FSignalOut->GetVolumeStep(Other);
    if (Step > OtherStep)
        FSignalOut->SetVolumeStep(Other, OtherStep + 1);
    else
        FSignalOut->SetVolumeStep(Channel, Step + 1);
    return 1;
}

std::int32_t TRunControl::OnSaturationMeasure(std::int32_t Channel) {
    Log(TLogKind::Level, TSeverity::Error, "Saturation. Channel: " + std::to_string(Channel));
    if (!Attached()) return 1;
    const std::int32_t Step = FSignalIn->GetStep(Channel);
    if (Step < FSignalIn->GetStepCount() - 1)
        FSignalIn->SetStep(Channel, Step + 1);
    else
        OnSaturationCalibr(Channel);
    return 1;
}

std::int32_t TRunControl::OnLowLevelMeasure(std::int32_t Channel) {
    if (!Attached()) return 0;
    const std::int32_t Step = FSignalIn->GetStep(Channel);
    if (Step > 0) {
        FSignalIn->SetStep(Channel, Step - 1);
        return 1;
    }
    // A level asked for holds the output's volume.
    if (Level.Target) return 0;
    const std::int32_t Other = OtherChannel(Channel);
    const std::int32_t OutStep = FSignalOut->GetVolumeStep(Channel);
    const std::int32_t OtherStep = FSignalOut->GetVolumeStep(Other);
    if (OutStep < OtherStep) {
        FSignalOut->SetVolumeStep(Other, OtherStep - 1);
        return 1;
    }
    if (OutStep > 0) {
        FSignalOut->SetVolumeStep(Channel, OutStep - 1);
        return 1;
    }
    return 0;
}
