#include "uRunControl.h"

#include <algorithm>
#include <string>

#include "uCalibrationSummary.h"
#include "uImpedanceEstimator.h"
#include "uMessageLoop.h"
#include "uReadingFormat.h"
#include "uSignalIn.h"
#include "uSignalOut.h"

namespace {

std::int32_t OtherChannel(std::int32_t Channel) { return Channel == 0 ? 1 : 0; }

// The run control's own messages: start the tone stage, end a compensation
// step, start the sweep calibration, stop for a lost device.
constexpr platform::UINT StartToneMessage = 1;
constexpr platform::UINT EndCompensationMessage = 2;
constexpr platform::UINT StartSweepCalibrationMessage = 3;
constexpr platform::UINT EndSweepCalibrationMessage = 4;
constexpr platform::UINT StopForLostDevice = 0x8101;

// Whole periods the sweep calibration takes: two give its own uncertainty.
// It ends at the first period without signal, and gives up when the input
// saturated this often (each saturation lowers the output a step).
constexpr std::size_t SweepCalibrationPeriods = 2;
constexpr std::size_t SweepCalibrationSaturations = 8;

}  // namespace

TRunControl::TRunControl(TRunControlView& View, TImpedanceEstimator& Estimator)
    : FView(View),
      FEstimator(Estimator),
      FStepRun(FCompensation, [this](const std::string& Text, bool Ok) { FView.AddMessage(Text, Ok); }) {
    FDeferred = platform::AllocateHWnd([this](const platform::TMessage& Message) {
        if (Message.Msg == StartToneMessage) StartToneCalibration();
        if (Message.Msg == EndCompensationMessage) EndCompensation();
        if (Message.Msg == StartSweepCalibrationMessage) StartSweepCalibration();
        if (Message.Msg == EndSweepCalibrationMessage && Attached() &&
            FBlockUse == TBlockUse::SweepCalibration)
            FSignalIn->Stop();
        if (Message.Msg != StopForLostDevice || !Attached()) return;
        if (FStartAction != TStartAction::StopCalibration && FStartAction != TStartAction::StopMeasurement &&
            FStartAction != TStartAction::StopCompensation && FStartAction != TStartAction::StopSweep)
            return;
        FView.AddMessage("Run stopped: a device is gone. Start again once it is back.", false);
        btnStartClick(nullptr);
    });
}

TRunControl::~TRunControl() { platform::DeallocateHWnd(FDeferred); }

void TRunControl::OnDeviceLost(void*) { platform::PostMessage(FDeferred, StopForLostDevice, 0, 0); }

std::int32_t TRunControl::ProcessBlock(TDataMatrix& Block) {
    if (FBlockUse == TBlockUse::ToneCalibrator) return FToneCalibrator.ProcessBlock(Block);
    if (FBlockUse != TBlockUse::Estimator) return ProcessSweepBlock(Block);
    const std::uint64_t Outputs = FEstimator.OutputCount();
    const std::int32_t Result = FEstimator.ProcessBlock(Block);
    ++FBlocksInWindow;
    if (FEstimator.OutputCount() == Outputs) return Result;
    const long double Seconds = static_cast<long double>(FBlocksInWindow) * FEstimator.BlockSize /
                                static_cast<long double>(std::max<std::uint32_t>(FEstimator.Sampling, 1));
    FBlocksInWindow = 0;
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
    SignalIn.OnStart = [this](void* Sender) { OnStart(Sender); };
    SignalIn.SetOnStop([this](void* Sender) { OnStop(Sender); });
    SignalOut.SetOnLost([this](void* Sender) { OnDeviceLost(Sender); });
    SignalIn.SetOnLost([this](void* Sender) { OnDeviceLost(Sender); });
    SignalIn.BlockSize = SignalIn.GetSampling() / 10;
}

void TRunControl::DetachChains() {
    // The front ends free the input chain first; a change of an output
    // control while the output chain closes must not reach it.
    if (FSignalOut != nullptr) FSignalOut->SetOnMixerChange(nullptr);
    if (FSignalOut != nullptr) FSignalOut->SetOnLost(nullptr);
    if (FSignalIn != nullptr) FSignalIn->SetOnLost(nullptr);
    FSignalOut = nullptr;
    FSignalIn = nullptr;
}

void TRunControl::rgRunModeClick(void*) {
    switch (FView.GetRunMode()) {
        case static_cast<std::int32_t>(TRunMode::Calibration):
            FStartAction = TStartAction::StartCalibration;
            FView.ShowWiring(TRunMode::Calibration);
            break;
        case static_cast<std::int32_t>(TRunMode::Measurement):
            FStartAction = TStartAction::StartMeasurement;
            FView.ShowWiring(TRunMode::Measurement);
            break;
        case static_cast<std::int32_t>(TRunMode::Sweep):
            FStartAction = TStartAction::StartSweep;
            FView.ShowWiring(TRunMode::Measurement);
            break;
        default:
            break;
    }
}

void TRunControl::btnStartClick(void* Sender) {
    switch (FStartAction) {
        case TStartAction::StartCalibration:
            btnStartCalibrationClick(Sender);
            break;
        case TStartAction::StopCompensation:
            FStepRun.Cancel();
            FView.AddMessage("Compensation step aborted.", false);
            FStartAction = TStartAction::StopMeasurement;
            FView.ShowWiring(TRunMode::Measurement);
            btnStopMeasurementClick(Sender);
            // The button goes back to the run of the chosen mode.
            rgRunModeClick(Sender);
            break;
        case TStartAction::StopCalibration:
            btnStopCalibrationClick(Sender);
            break;
        case TStartAction::StartMeasurement:
            btnStartMeasurementClick(Sender);
            break;
        case TStartAction::StopMeasurement:
            btnStopMeasurementClick(Sender);
            break;
        case TStartAction::StartSweep:
            btnStartSweepClick(Sender);
            break;
        case TStartAction::StopSweep:
            btnStopSweepClick(Sender);
            break;
    }
}

bool TRunControl::StopAndWait() {
    // A click that arrives while an earlier start waits below is dropped.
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
    if (!Done) FView.AddMessage("Can not start: a device is still closing.", false);
    return Done;
}

void TRunControl::btnStartCalibrationClick(void* Sender) {
    if (!Attached() || !StopAndWait()) return;
    FCalibrationComplete = false;
    FBlockUse = TBlockUse::Estimator;
    // Its ratios are of the blocks the old channel calibration corrected.
    FSweepCalibration.reset();
    cbBitsSamplingChange(Sender);
    FView.AddMessage("Offset calibration...", true);
    FView.ShowCalibrationStage(TCalibrationStage::Offset);
    FSignalIn->SetOnStop([this](void* S) { OnStopOffSetCalibr(S); });
    FSignalIn->SetOnSaturation([this](std::int32_t Channel) { return OnSaturationCalibr(Channel); });
    FSignalIn->SetOnLowLevel(nullptr);
    FSignalIn->SetOnCalibrData([this](TDataMatrix& Block) { return FView.PlotCalibrData(Block); });
    FView.SetBottomAxis(false, "ms");
    FView.SetCurveTitle(0, "Channel 1");
    FView.SetCurveTitle(1, "Channel 2");
    FView.SetCurveTitle(2, " ");
    FSignalIn->StartOffsetCalibration();
    FStartAction = TStartAction::StopCalibration;
}

void TRunControl::OnStopOffSetCalibr(void*) {
    if (!Attached()) return;
    FView.ShowCalibrationResult(TCalibrationStage::Offset, OffsetSummary(FSignalIn->Calibration()));
    FView.AddMessage("Amplitude calibration...", true);
    FView.ShowCalibrationStage(TCalibrationStage::Amplitude);
    for (std::int32_t c = 0; c < FSignalOut->GetChannelCount(); ++c) FSignalOut->SetVolumeStep(c, 0);
    FSignalOut->Trapezium(0.0001L, 0.001L);
    FSignalIn->SetOnStop([this](void* S) { OnStopAmplitudeCalibr(S); });
    FSignalIn->StartAmplitudeCalibration(static_cast<long double>(FSignalOut->GetSampling()) /
                                         static_cast<long double>(FSignalOut->GetBufferLength()));
}

void TRunControl::OnStopAmplitudeCalibr(void* Sender) {
    if (!Attached()) return;
    FView.ShowCalibrationResult(TCalibrationStage::Amplitude, GainSummary(FSignalIn->Calibration()));
    FSignalIn->Stop();
    FSignalOut->Stop();
    if (FEstimator.Mode == TEstimatorMode::Precise) {
        // The output still plays the trapezium; the tone stage waits for it
        // to close, which must not happen inside this close notification.
        FSignalIn->SetOnStop(nullptr);
        platform::PostMessage(FDeferred, StartToneMessage, 0, 0);
        return;
    }
    EndCalibration(Sender);
    FinishCalibration(true);
}

void TRunControl::FinishCalibration(bool Complete) {
    FCalibrationComplete = Complete;
    if (Complete) FView.AddMessage("Calibration done.", true);
    FView.ShowCalibrationEnd(Complete);
}

void TRunControl::EndCalibration(void* Sender) {
    FSignalIn->SetOnStop([this](void* S) { OnStop(S); });
    OnStop(Sender);
    FStartAction = TStartAction::StartCalibration;
    FView.SetRunMode(static_cast<std::int32_t>(TRunMode::Measurement));
    rgRunModeClick(Sender);
}

bool TRunControl::BeginDeferredStage(const std::string& Line, TCalibrationStage Stage) {
    // Aborted meanwhile (also while waiting for the close), or the chains
    // are gone.
    const auto Aborted = [this] { return !Attached() || FStartAction != TStartAction::StopCalibration; };
    if (Aborted() || !StopAndWait() || Aborted()) return false;
    FView.AddMessage(Line, true);
    FView.ShowCalibrationStage(Stage);
    return true;
}

void TRunControl::StartToneCalibration() {
    if (!BeginDeferredStage("Tone calibration...", TCalibrationStage::Tone)) return;
    for (std::int32_t c = 0; c < FSignalOut->GetChannelCount(); ++c) FSignalOut->SetVolumeStep(c, 0);
    FSignalOut->MultiSin(MultiSinMaxTone, MultiSinToneStep, MultiSinBaseLength);
    FSignalIn->BlockSize = FSignalOut->GetBufferLength();
    FToneCalibrator.Start(FSignalIn->GetSampling(), FSignalIn->BlockSize);
    FBlockUse = TBlockUse::ToneCalibrator;
    FSignalIn->SetOnStop([this](void* S) { OnStopToneCalibr(S); });
    FSignalIn->SetStep(0, 0);
    FSignalIn->SetStep(1, 0);
    FSignalIn->StartMeasurement();
}

void TRunControl::OnStopToneCalibr(void* Sender) {
    if (!Attached()) return;
    FBlockUse = TBlockUse::Estimator;
    FSignalIn->Stop();
    FSignalOut->Stop();
    TToneRatios Ratios;
    std::string Error;
    if (!FToneCalibrator.Finish(Ratios, Error)) {
        EndCalibration(Sender);
        FEstimator.ToneRatios.reset();
        FView.AddMessage("Tone calibration failed: " + Error + ".", false);
        FView.AddMessage("Calibration incomplete: readings are not tone corrected.", false);
        FinishCalibration(false);
        return;
    }
    FEstimator.ToneRatios = std::move(Ratios);
    FView.AddMessage(TToneCalibrator::Summary(*FEstimator.ToneRatios), true);
    FView.ShowCalibrationResult(TCalibrationStage::Tone, TToneCalibrator::RangeText(*FEstimator.ToneRatios));
    if (CalibrateSweep) {
        // As for the tone stage: the next stage waits for the close.
        FSignalIn->SetOnStop(nullptr);
        platform::PostMessage(FDeferred, StartSweepCalibrationMessage, 0, 0);
        return;
    }
    EndCalibration(Sender);
    FinishCalibration(true);
}

void TRunControl::StartSweepCalibration() {
    if (!BeginDeferredStage("Sweep calibration...", TCalibrationStage::Sweep)) return;
    FSignalIn->SetOnStop([this](void* S) { OnStopSweepCalibr(S); });
    FBlockUse = TBlockUse::SweepCalibration;
    StartSweepRun(PlanSweep(SweepCalibrationSettings(FSignalIn->GetSampling())), TSweepStage::Bridged);
}

void TRunControl::OnStopSweepCalibr(void* Sender) {
    if (!Attached() || !FSweep) return;
    FBlockUse = TBlockUse::Estimator;
    FSignalIn->Stop();
    FSignalOut->Stop();
    EndCalibration(Sender);
    // Only a stage that ended on its own periods counts: a stop from
    // elsewhere (a closing device) leaves it short.
    std::string Error;
    if (FSweepSaturations >= SweepCalibrationSaturations)
        Error = "the input saturated; lower the level";
    else if (FSweep->BadPeriods() == 0 && FSweep->Periods() < SweepCalibrationPeriods)
        Error = "it ended after " + std::to_string(FSweep->Periods()) + " of " +
                std::to_string(SweepCalibrationPeriods) + " periods";
    if (!Error.empty() || !FSweep->AcceptCalibration(Error)) {
        // The channels' and the tones' calibration stand: the ten tones are
        // read as calibrated, sweeps are not.
        FSweepCalibration.reset();
        FSweep.reset();
        FView.AddMessage("Sweep calibration failed: " + Error + ".", false);
        FView.AddMessage("Sweeps are not tone corrected; the measurement is.", false);
        FinishCalibration(true);
        return;
    }
    FSweepCalibration = TSweepCalibration{FSweep->Plan().Sampling, FSweep->CalibrationRatios()};
    FView.AddMessage(FSweep->CalibrationSummary("Sweep calibration"), true);
    FView.ShowCalibrationResult(TCalibrationStage::Sweep, FSweep->CalibrationRange());
    FSweep.reset();
    FinishCalibration(true);
}

void TRunControl::StartSweepRun(const TSweepPlan& Plan, TSweepStage Stage) {
    FSweep = std::make_unique<TSweepEstimator>(Plan);
    FSweep->RefResistor = FEstimator.RefResistor;
    FSweep->Swap = FEstimator.Swap;
    // The input's level check drops clipped blocks before they get here.
    FSweep->DropClipped = false;
    FSweep->Begin(Stage);
    if (Stage == TSweepStage::Measuring) UseSweepCalibration();
    FSweepBlocks = 0;
    FSweepSaturations = 0;
    for (std::int32_t c = 0; c < FSignalOut->GetChannelCount(); ++c) FSignalOut->SetVolumeStep(c, 0);
    FSignalOut->LoopTable(SweepTable(Plan, SweepPeak));
    FSignalIn->BlockSize = static_cast<std::uint32_t>(Plan.Length);
    FSignalIn->SetStep(0, 0);
    FSignalIn->SetStep(1, 0);
    FSignalIn->StartMeasurement();
}

std::int32_t TRunControl::ProcessSweepBlock(TDataMatrix& Block) {
    if (!FSweep || Block.size() < 2) return 0;
    if (FSweepBlocks++ == 0) return 0;
    const std::size_t Before = FSweep->Periods();
    FSweep->ProcessPeriod(Block[0], Block[1]);
    if (FBlockUse == TBlockUse::SweepCalibration)
        return FSweep->Periods() >= SweepCalibrationPeriods || FSweep->BadPeriods() > 0 ? 1 : 0;
    if (FSweep->Periods() != Before) FView.ShowSweep(FSweep->Plan(), FSweep->Points(), FSweep->Periods());
    return 0;
}

void TRunControl::btnStartSweepClick(void*) {
    if (!Attached() || !StopAndWait()) return;
    const std::uint32_t Rate = std::min(FSignalOut->GetSampling(), FSignalIn->GetSampling());
    FSignalOut->SetSampling(Rate);
    FSignalIn->SetSampling(Rate);
    // The played bins are the analysed ones only at one rate.
    if (FSignalOut->GetSampling() != FSignalIn->GetSampling()) {
        FView.AddMessage("Can not sweep: the output and the input do not run at one rate (" +
                             std::to_string(FSignalOut->GetSampling()) + " and " +
                             std::to_string(FSignalIn->GetSampling()) + " Hz).",
                         false);
        return;
    }
    TSweepSettings Settings = SweepSettings;
    Settings.Sampling = FSignalIn->GetSampling();
    std::string Error;
    if (!CheckSweepSettings(Settings, Error)) {
        FView.AddMessage("Can not sweep: " + Error + ".", false);
        return;
    }
    const TSweepPlan Plan = PlanSweep(Settings);
    FView.AddMessage("Start sweep: " + std::to_string(Plan.Bins.size()) + " tones, " +
                         FormatFixed(static_cast<long double>(Plan.Length) / Plan.Sampling, 2) +
                         " s a period, crest factor " + FormatFixed(Plan.CrestFactor, 2) + ".",
                     true);
    FBlockUse = TBlockUse::Sweep;
    FSignalIn->SetOnSaturation([this](std::int32_t Channel) { return OnSaturationMeasure(Channel); });
    FSignalIn->SetOnLowLevel([this](std::int32_t Channel) { return OnLowLevelMeasure(Channel); });
    StartSweepRun(Plan, TSweepStage::Measuring);
    FView.ShowSweep(Plan, {}, 0);
    FStartAction = TStartAction::StopSweep;
}

void TRunControl::UseSweepCalibration() {
    const std::uint32_t Rate = FSweep->Plan().Sampling;
    std::string Error;
    if (!FSweepCalibration || FSweepCalibration->Sampling != Rate)
        FView.AddMessage(
            "No sweep calibration for " + std::to_string(Rate) + " Hz: the sweep is not tone corrected.",
            false);
    else if (!FSweep->UseCalibration(FSweepCalibration->Ratios, Error))
        FView.AddMessage("The sweep calibration does not serve this sweep (" + Error +
                             "): the sweep is not tone corrected.",
                         false);
}

void TRunControl::btnStopSweepClick(void*) {
    if (!Attached()) return;
    FBlockUse = TBlockUse::Estimator;
    FSignalIn->Stop();
    FSignalOut->Stop();
    FStartAction = TStartAction::StartSweep;
    FView.AddMessage("Stop sweep.", true);
}

void TRunControl::btnStopCalibrationClick(void*) {
    if (!Attached()) return;
    FBlockUse = TBlockUse::Estimator;
    FSweep.reset();
    FSignalIn->SetOnStop([this](void* S) { OnStop(S); });
    FSignalIn->Stop();
    FSignalOut->Stop();
    FStartAction = TStartAction::StartCalibration;
    FView.AddMessage("Calibration aborted.", false);
    FinishCalibration(false);
}

void TRunControl::btnStartMeasurementClick(void*) {
    if (!Attached() || !StopAndWait()) return;
    FView.AddMessage("Start measurement...", true);
    StartMeasuring();
    FStartAction = TStartAction::StopMeasurement;
}

void TRunControl::StartMeasuring() {
    FBlockUse = TBlockUse::Estimator;
    for (std::int32_t c = 0; c < FSignalOut->GetChannelCount(); ++c) FSignalOut->SetVolumeStep(c, 0);
    if (FSignalOut->GetSampling() > FSignalIn->GetSampling())
        FSignalOut->SetSampling(FSignalIn->GetSampling());
    if (FSignalIn->GetSampling() > FSignalOut->GetSampling())
        FSignalIn->SetSampling(FSignalOut->GetSampling());
    FSignalOut->MultiSin(MultiSinMaxTone, MultiSinToneStep, MultiSinBaseLength);
    FSignalIn->BlockSize = FSignalOut->GetBufferLength();
    FSignalIn->SetOnSaturation([this](std::int32_t Channel) { return OnSaturationMeasure(Channel); });
    FSignalIn->SetOnLowLevel([this](std::int32_t Channel) { return OnLowLevelMeasure(Channel); });
    FEstimator.Reset();
    FEstimator.Sampling = FSignalIn->GetSampling();
    FEstimator.BlockSize = FSignalIn->BlockSize;
    if (FEstimator.Mode == TEstimatorMode::Precise && FEstimator.ToneRatios &&
        !ToneRatiosMatch(*FEstimator.ToneRatios, FEstimator.Sampling, FEstimator.BlockSize))
        FView.AddMessage("The tone calibration does not match " + std::to_string(FEstimator.Sampling) +
                             " Hz: readings are not tone corrected.",
                         false);
    FView.SetBottomAxis(true, "Hz");
    FView.SetCurveTitle(0, "Re(Z) Ohm ");
    FView.SetCurveTitle(1, "Im(Z) Ohm ");
    FCompensation.SetRefResistor(FEstimator.RefResistor);
    FEstimator.Correction = FCompensation.IsEmpty() ? nullptr : &FCompensation;
    FBlocksInWindow = 0;
    FSignalIn->SetStep(0, 0);
    FSignalIn->SetStep(1, 0);
    FSignalIn->StartMeasurement();
}

bool TRunControl::CompensationAllowed() const {
    return Attached() && FStartAction != TStartAction::StopCalibration &&
           FStartAction != TStartAction::StopSweep && FStartAction != TStartAction::StopCompensation;
}

void TRunControl::btnCompensationClick(TCompensationStep Step, long double LoadOhms) {
    if (!Attached()) return;
    if (!CompensationAllowed()) {
        FView.AddMessage("Compensation: stop the calibration or the sweep first.", false);
        return;
    }
    if (FEstimator.Mode != TEstimatorMode::Precise) {
        FView.AddMessage("Fixture compensation needs the precise reading.", false);
        return;
    }
    if (!StopAndWait()) return;
    FStepRun.SpotHz = FEstimator.SpotFrequency;
    if (!FStepRun.Start(Step, LoadOhms)) return;
    FView.ShowCompensationWiring(Step, LoadOhms);
    StartMeasuring();
    FStartAction = TStartAction::StopCompensation;
}

void TRunControl::EndCompensation() {
    if (!Attached() || FStartAction != TStartAction::StopCompensation) return;
    FSignalIn->Stop();
    FSignalOut->Stop();
    // The part back between the clips, the button on the chosen mode's run.
    FView.ShowWiring(TRunMode::Measurement);
    rgRunModeClick(nullptr);
}

void TRunControl::btnStopMeasurementClick(void*) {
    if (!Attached()) return;
    FSignalIn->Stop();
    FSignalOut->Stop();
    FStartAction = TStartAction::StartMeasurement;
    FView.AddMessage("Stop measurement.", true);
}

void TRunControl::OnStart(void*) {
    FView.SetRunIndicator(true);
    FView.SetStartCaption("Stop");
    FView.SetRunSelectorsEnabled(false);
}

void TRunControl::OnStop(void*) {
    FView.SetRunIndicator(false);
    FView.SetStartCaption("Start");
    FView.SetRunSelectorsEnabled(true);
}

std::int32_t TRunControl::OnSaturationCalibr(std::int32_t Channel) {
    FView.AddMessage("Saturation. Channel: " + std::to_string(Channel), false);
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
    FView.AddMessage("Saturation. Channel: " + std::to_string(Channel), false);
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

void TRunControl::cbBitsSamplingChange(void*) {
    if (!Attached()) return;
    if (const auto Bits = FView.GetChosenBits()) FSignalOut->SetBits(*Bits);
    FSignalIn->SetBits(FSignalOut->GetBits());
    if (const auto Sampling = FView.GetChosenSampling()) FSignalOut->SetSampling(*Sampling);
    FSignalIn->SetSampling(FSignalOut->GetSampling());
}
