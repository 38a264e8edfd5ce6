/*
 * Runs wave input, mixer and calibrator as one capture chain and walks through the calibration
 * steps. Each captured block arrives in ProcessCapture, which passes it to the calibrator or drops
 * it, depending on Capture. BeginCapture starts a run. After a step's last block, StepDone either
 * restarts the open device (KeepOpen) or returns 1, and then the close leads to StepClosed, which
 * opens the device again. Both ask the same Next function, which sets the new steps and tells
 * whether the stage goes on.
 */
#include "uSignalIn.h"

#include <cmath>

#include "uCalibrIn.h"
#include "uHeldReason.h"
#include "uMixer.h"
#include "uWaveIn.h"

TSignalIn::TSignalIn(void* Owner, TMessageCallback AOnMessage, bool& Ok) : OnMessage(std::move(AOnMessage)) {
    Ok = false;
    WaveIn = std::make_unique<TWaveIn>(Owner, OnMessage, Ok);
    if (!Ok) return;
    // Read before a calibration can change the wave input's buffer length; StartMeasurement goes
    // back to this value.
    BlockSize = static_cast<std::uint32_t>(WaveIn->BufferLength);
    Send("MixerIn: Creating ...", true);
    MixerIn = std::make_unique<TMixer>(Owner, OnMessage);
    Ok = MixerIn->SetWaveIn(WaveIn->DeviceIndex);
    if (!Ok) return;
    Send("CalibrIn: Creating ...", true);
    CalibrIn = std::make_unique<TCalibrIn>();
    CalibrIn->OnMessage = OnMessage;
    // Taken while the table is still whole, since an amplitude calibration may cut it.
    FullStepCount = CalibrIn->StepCount();
    // Bound only now that all three parts exist: the processor below uses CalibrIn without a test.
    MixerIn->OnMixerChange = [this](void* Sender) { WaveIn->Invalidate(Sender); };
    WaveIn->Processor = [this](TDataMatrix& Block) { return ProcessCapture(Block); };
    Send("SignalIn: Created.", true);
}

TSignalIn::~TSignalIn() {
    // A run may still be going on. Freeing the wave input closes its device,
    // and the close would call the chain's step-end handler, which steps the
    // input volume (whose change event reaches the wave input being freed)
    // and opens the device again: no handler of the chain stays bound.
    if (MixerIn) MixerIn->OnMixerChange = nullptr;
    WaveIn->OnStart = nullptr;
    WaveIn->OnStop = nullptr;
    // None of the three destructors can throw, so each part always reports
    // "destroyed".
    WaveIn.reset();
    Send("WaveIn destroyed.", true);
    // Freed after the wave input, whose processor leads to CalibrIn.
    MixerIn.reset();
    Send("MixerIn destroyed.", true);
    CalibrIn.reset();
    Send("CalibrIn destroyed.", true);
}

void TSignalIn::Send(const std::string& Text, bool Ok) const {
    if (OnMessage) OnMessage(Text, Ok);
}

std::int32_t TSignalIn::GetDeviceCount() const { return WaveIn->GetDeviceCount(); }

std::string TSignalIn::GetDeviceName(std::int32_t Index) const { return WaveIn->GetDeviceName(Index); }

bool TSignalIn::SetDeviceIndex(std::int32_t Index) {
    WaveIn->SetDeviceIndex(Index);
    // The index is read back from the wave input, so the mixer is bound to the device the wave
    // input now names, not to Index as passed. The result tells only of the mixer.
    return MixerIn && MixerIn->SetWaveIn(WaveIn->DeviceIndex);
}

std::int32_t TSignalIn::GetDeviceIndex() const { return WaveIn->DeviceIndex; }

std::int32_t TSignalIn::GetSourceCount() const { return MixerIn ? MixerIn->GetSourceCount() : 0; }

std::string TSignalIn::GetSourceName(std::int32_t Index) const {
    return MixerIn ? MixerIn->GetSourceName(Index) : std::string();
}

std::int32_t TSignalIn::GetSource() const { return MixerIn ? MixerIn->CurrentSource : -1; }

void TSignalIn::SetSource(std::int32_t Index) {
    if (MixerIn) MixerIn->SetSource(Index);
}

std::uint32_t TSignalIn::GetSampling() const { return WaveIn->GetSampling(); }

void TSignalIn::SetSampling(std::uint32_t Rate) { WaveIn->SetSampling(Rate); }

std::uint16_t TSignalIn::GetBits() const { return WaveIn->GetBits(); }

void TSignalIn::SetBits(std::uint16_t Bits) { WaveIn->SetBits(Bits); }

std::int32_t TSignalIn::GetStepCount() const { return CalibrIn ? CalibrIn->StepCount() : 0; }

std::int32_t TSignalIn::GetStep(std::int32_t Channel) const {
    return CalibrIn ? CalibrIn->GetStep(Channel) : -1;
}

void TSignalIn::SetStep(std::int32_t Channel, std::int32_t Step) {
    if (CalibrIn) CalibrIn->SetStep(Channel, Step);
    // Step 3 sets the volume to 0.125, which the default gain of 8 undoes. The volume change
    // invalidates the capture, so no block mixes two volumes.
    if (MixerIn) MixerIn->SetVolume(Channel, std::ldexp(1.0, -Step));
}

void TSignalIn::Stop() { WaveIn->Close(); }

void TSignalIn::Invalidate(void* Sender) { WaveIn->Invalidate(Sender); }

bool TSignalIn::IsActive() const { return WaveIn->Active; }

// The leading :: is needed: without it the name would find this member and not the free function.
std::string TSignalIn::HeldReason() const { return ::HeldReason(WaveIn->LastResult, MixerIn.get(), "input"); }

std::string TSignalIn::LostNotice() const { return WaveIn->LostNotice; }

void TSignalIn::SetOnLost(TNotifyEvent Handler) { WaveIn->OnLost = std::move(Handler); }

void TSignalIn::AddProcessor(TProcessorCallback Processor) {
    if (CalibrIn) CalibrIn->AddProcessor(std::move(Processor));
}

void TSignalIn::SetOnSaturation(TLevelCallback Handler) { WaveIn->OnSaturation = std::move(Handler); }

void TSignalIn::SetOnLowLevel(TLevelCallback Handler) { WaveIn->OnLowLevel = std::move(Handler); }

void TSignalIn::SetOnCalibrData(TProcessorCallback Handler) {
    if (CalibrIn) CalibrIn->OnCalibrData = std::move(Handler);
}

void TSignalIn::SetOnStop(TNotifyEvent Handler) {
    OnStop = std::move(Handler);
    WaveIn->OnStop = OnStop;
}

// Needs CalibrIn; the Start methods return early when there is none.
void TSignalIn::SetAllSteps(std::int32_t Step) {
    for (std::int32_t c = 0; c < CalibrIn->ChannelCount(); ++c) SetStep(c, Step);
}

void TSignalIn::FireStop() {
    if (OnStop) OnStop(this);
}

void TSignalIn::SetPreciseTiming(bool On) {
    PreciseTiming = On;
    WaveIn->FalseLengthFromLead = On;
}

bool TSignalIn::CapturesFromTheSignal() const { return WaveIn->FalseLengthIsLead; }

bool TSignalIn::CapturesSteadyState() const { return WaveIn->StartsSteady; }

void TSignalIn::SetKeepOpen(bool On) { KeepOpen = On; }

void TSignalIn::SetHoldBound(std::uint64_t Frames, TNotifyEvent Handler) {
    HoldBound = Frames;
    OnHoldBound = std::move(Handler);
}

// A result of 0 lets the capture run on; any other ends it and closes the device. Everything that
// must leave the device open therefore returns 0.
std::int32_t TSignalIn::ProcessCapture(TDataMatrix& Block) {
    switch (Capture) {
        case TCapture::Held:
            HeldFrames += Block.empty() ? 0 : Block[0].size();
            if (OnHoldBound && HeldFrames >= HoldBound) {
                // Reset before the call, so the handler can fire again after another HoldBound
                // frames. With a bound of 1000 and blocks of 400, it fires on the third block, at
                // 1200.
                HeldFrames = 0;
                OnHoldBound(this);
            }
            return 0;
        case TCapture::Measurement: {
            const std::int32_t Result = CalibrIn->Process(Block);
            if (Result == 0 || !KeepOpen) return Result;
            // The processors' wish to stop is met by dropping the later blocks instead of closing
            // the device.
            EndOnOpenDevice();
            return 0;
        }
        case TCapture::Offset:
            CalibrIn->ProcessOffset(Block);
            return StepDone(&TSignalIn::NextOffsetStep);
        case TCapture::Amplitude:
            CalibrIn->ProcessAmplitude(Block);
            return StepDone(&TSignalIn::NextAmplitudeStep);
        case TCapture::AmplitudeUntilKnown:
            if (CalibrIn->ProcessAmplitudeUntilKnown(Block) == 0) return 0;
            return StepDone(&TSignalIn::NextAmplitudeStep);
    }
    return 0;
}

void TSignalIn::BeginCapture(TCapture Next, std::uint32_t Frames, TNotifyEvent StepEnd) {
    // Set before the device starts, so that the first block already takes the new route.
    Capture = Next;
    WaveIn->OnStart = OnStart;
    if (KeepOpen && WaveIn->Active) {
        // A step or a new stage: its blocks begin behind the stream's lead.
        WaveIn->OnStop = OnStop;
        WaveIn->Restart(Frames);
        return;
    }
    // StepEnd is bound only when the close is what moves to the next step. With the device kept
    // open, StepDone does that inside the block, and a close must only report the stop.
    WaveIn->OnStop = KeepOpen || !StepEnd ? OnStop : std::move(StepEnd);
    WaveIn->SetBufferLength(Frames);
    WaveIn->Open();
}

std::int32_t TSignalIn::StepDone(TNextStep Next) {
    if (!KeepOpen) return 1;
    // The next step's blocks begin behind the stream's lead as told now.
    if ((this->*Next)())
        WaveIn->Restart(static_cast<std::uint32_t>(WaveIn->BufferLength));
    else
        EndOnOpenDevice();
    return 0;
}

// Runs from the close of the device. The open reuses the handlers and buffer length set by
// BeginCapture, so the next close comes back here.
void TSignalIn::StepClosed(TNextStep Next) {
    if ((this->*Next)())
        WaveIn->Open();
    else
        FireStop();
}

void TSignalIn::EndOnOpenDevice() {
    // The state changes before the stop handler runs, because that handler may start the next
    // capture; set afterwards, Held would overwrite the new Capture and drop its blocks.
    Capture = TCapture::Held;
    HeldFrames = 0;
    FireStop();
}

void TSignalIn::StartMeasurement() {
    if (!CalibrIn) return;
    BeginCapture(TCapture::Measurement, BlockSize, nullptr);
}

void TSignalIn::StartOffsetCalibration() {
    if (!CalibrIn) return;
    // Must come before the steps are set: a table cut to nothing has no step 0. Steps that were
    // cut off return with offset 0 and their default gain.
    CalibrIn->SetStepCount(FullStepCount);
    SetAllSteps(0);
    BeginCapture(TCapture::Offset, GetSampling() / 100,
                 [this](void*) { StepClosed(&TSignalIn::NextOffsetStep); });
}

// Channel 0 stands for all of them, as they step together. With five entries it moves from 0 to 4
// and then returns false.
bool TSignalIn::NextOffsetStep() {
    const std::int32_t a = GetStep(0);
    if (a >= GetStepCount() - 1) return false;
    SetAllSteps(a + 1);
    return true;
}

// At 1000 Hz, 0.1 s gives 100 periods; at 4 Hz, 0.4 rounds to 0 and is raised to 1, so a block is
// never empty of signal.
std::int64_t TSignalIn::WholePeriods(long double Frequency, long double Seconds) {
    return std::max<std::int64_t>(1, std::llrint(Frequency * Seconds));
}

std::uint32_t TSignalIn::PeriodsLength(std::int64_t Periods, long double Frequency) const {
    // Multiplied in 64 bits and divided last, so rounding happens once: 100 periods of 1000 Hz at
    // 44100 samples per second give 4410 frames.
    const std::int64_t Frames = Periods * static_cast<std::int64_t>(GetSampling());
    return static_cast<std::uint32_t>(std::nearbyint(static_cast<long double>(Frames) / Frequency));
}

void TSignalIn::StartAmplitudeCalibration(long double Frequency) {
    if (!CalibrIn) return;
    // A table cut to nothing holds no step to capture at: the stage is over.
    if (GetStepCount() == 0) {
        // An open device goes on delivering blocks, which are to be dropped from here on.
        if (KeepOpen) Capture = TCapture::Held;
        FireStop();
        return;
    }
    const std::int64_t Periods = WholePeriods(Frequency, 0.1L);
    std::uint32_t Frames = PeriodsLength(Periods, Frequency);
    TCapture Kind = TCapture::Amplitude;
    if (PreciseTiming) {
        // Blocks of some 10 ms, as many as the tenth of a second holds at most.
        const std::int64_t BlockPeriods = WholePeriods(Frequency, 0.01L);
        Frames = PeriodsLength(BlockPeriods, Frequency);
        // Rounded up: at 170 Hz, 17 periods in blocks of 2 give (17 + 1) / 2 = 9 blocks.
        CalibrIn->MaxAmplitudeBlocks = static_cast<std::int32_t>((Periods + BlockPeriods - 1) / BlockPeriods);
        // An earlier step may have been stopped midway and left its sums behind.
        CalibrIn->ClearAmplitudeBlocks();
        Kind = TCapture::AmplitudeUntilKnown;
    }
    SetAllSteps(0);
    CalibrIn->RefChannel = 0;
    BeginCapture(Kind, Frames, [this](void*) { StepClosed(&TSignalIn::NextAmplitudeStep); });
}

// First channel 0 is the reference at step 0 while the others climb, then channel 1 is the
// reference at step 0 while channel 0 climbs. With 3 steps, channels 0 and 1 go through 0/0, 0/1,
// 0/2, 1/0, 2/0.
bool TSignalIn::NextAmplitudeStep() {
    // Read anew each time, because a silent channel shortens the table during the stage. If
    // channel 1 is silent at step 3, 3 steps remain and its step moves to 2, the last one, so the
    // roles change next.
    const std::int32_t Count = GetStepCount();
    // With one step left the stage is complete; with none (channel 1 had no
    // signal even at full volume) the next block would address a step the
    // table no longer holds, so the stage ends instead of capturing it.
    if (Count <= 1) return false;
    if (CalibrIn->RefChannel == 0) {
        if (GetStep(1) < Count - 1) {
            for (std::int32_t c = 1; c < CalibrIn->ChannelCount(); ++c) SetStep(c, GetStep(c) + 1);
        } else {
            CalibrIn->RefChannel = 1;
            SetStep(1, 0);
            // Starts at 1, since both channels at step 0 were already measured by the first
            // capture. Step 1 exists because Count is at least 2 here.
            SetStep(0, 1);
        }
        return true;
    }
    const std::int32_t a = GetStep(0);
    if (a >= Count - 1) return false;
    SetStep(0, a + 1);
    return true;
}
