/*
 * Hands the main window's playback requests on to the two parts it owns, a wave output and the
 * mixer of the same device. The constructor makes the wave output first, because the mixer is
 * bound by the device index the wave output settled on. WaveOut exists from then on and is used
 * without a test, while MixerOut can be null, so calls that need it give a neutral answer or do
 * nothing. Signals, format and playing go to the wave output; sources, channels and volumes go to
 * the mixer.
 */
#include "uSignalOut.h"

#include <cmath>

#include "uHeldReason.h"
#include "uMixer.h"
#include "uWaveOut.h"

TSignalOut::TSignalOut(void* Owner, TMessageCallback AOnMessage, bool& Ok)
    : OnMessage(std::move(AOnMessage)) {
    Ok = false;
    WaveOut = std::make_unique<TWaveOut>(Owner, OnMessage, Ok);
    // Leaving here keeps MixerOut null for the object's whole life, since nothing later creates
    // it.
    if (!Ok) return;
    Send("MixerOut: Creating ...", true);
    MixerOut = std::make_unique<TMixer>(Owner, OnMessage);
    Ok = MixerOut->SetWaveOut(WaveOut->DeviceIndex);
    if (Ok) Send("SignalOut: Created.", true);
}

TSignalOut::~TSignalOut() {
    // Freeing the wave output waits for its close, and a mixer change coming
    // in meanwhile must not reach the handler's owner, which may be gone.
    if (MixerOut) MixerOut->OnMixerChange = nullptr;
    // Neither destructor can throw, so each part always reports "destroyed".
    WaveOut.reset();
    Send("WaveOut destroyed.", true);
    MixerOut.reset();
    Send("MixerOut destroyed.", true);
}

void TSignalOut::Send(const std::string& Text, bool Ok) const {
    if (OnMessage) OnMessage(Text, Ok);
}

std::int32_t TSignalOut::GetDeviceCount() const { return WaveOut->GetDeviceCount(); }

std::string TSignalOut::GetDeviceName(std::int32_t Index) const { return WaveOut->GetDeviceName(Index); }

bool TSignalOut::SetDeviceIndex(std::int32_t Index) {
    // The result tells only whether the mixer was bound. A refused index can still give true, so
    // GetDeviceIndex() has to be read to learn which device is held.
    WaveOut->SetDeviceIndex(Index);
    return MixerOut && MixerOut->SetWaveOut(WaveOut->DeviceIndex);
}

std::int32_t TSignalOut::GetDeviceIndex() const { return WaveOut->DeviceIndex; }

std::int32_t TSignalOut::GetSourceCount() const { return MixerOut ? MixerOut->GetSourceCount() : 0; }

std::string TSignalOut::GetSourceName(std::int32_t Index) const {
    return MixerOut ? MixerOut->GetSourceName(Index) : std::string();
}

std::int32_t TSignalOut::GetSource() const { return MixerOut ? MixerOut->CurrentSource : -1; }

void TSignalOut::SetSource(std::int32_t Index) {
    if (MixerOut) MixerOut->SetSource(Index);
}

std::int32_t TSignalOut::GetChannelCount() const { return MixerOut ? MixerOut->GetChannelCount() : 0; }

std::int32_t TSignalOut::GetVolumeStep(std::int32_t Channel) const {
    // Inverse of SetVolumeStep, rounded to the nearest step: 0.25 gives log2(4) = 2, and 0.3 gives
    // about 1.74, so 2. Zero, which also covers a missing mixer, has to leave first, because 1 / 0
    // is infinite and has no 32-bit integer value.
    const long double Volume = MixerOut ? MixerOut->GetVolume(Channel) : 0;
    if (Volume == 0) return 255;
    return static_cast<std::int32_t>(std::nearbyint(std::log2(1 / Volume)));
}

void TSignalOut::SetVolumeStep(std::int32_t Channel, std::int32_t Step) {
    // Step 0 is full level and step 3 gives 0.125; ldexp makes the power of two without rounding.
    if (MixerOut) MixerOut->SetVolume(Channel, std::ldexp(1.0, -Step));
}

double TSignalOut::GetVolume(std::int32_t Channel) const {
    return MixerOut ? MixerOut->GetVolume(Channel) : 1;
}

void TSignalOut::SetVolume(double Factor) {
    if (!MixerOut) return;
    for (std::int32_t c = 0; c < GetChannelCount(); ++c) MixerOut->SetVolume(c, Factor);
}

const TDataVector& TSignalOut::PlayedTable() const {
    // The static empty table gives the returned reference something to refer to before the first
    // signal. Otherwise the reference points into Signal itself, so it must not be kept across a
    // call that builds another table.
    static const TDataVector None;
    return WaveOut->Signal.empty() ? None : WaveOut->Signal.front();
}

std::uint32_t TSignalOut::GetSampling() const { return WaveOut->GetSampling(); }

void TSignalOut::SetSampling(std::uint32_t Rate) { WaveOut->SetSampling(Rate); }

std::uint16_t TSignalOut::GetBits() const { return WaveOut->GetBits(); }

void TSignalOut::SetBits(std::uint16_t Bits) { WaveOut->SetBits(Bits); }

void TSignalOut::Trapezium(long double Ramp, long double Plateau) { WaveOut->Trapezium(Ramp, Plateau); }

void TSignalOut::LoopTable(const TDataVector& Table) { WaveOut->LoopTable(Table); }

void TSignalOut::MultiSin(std::int32_t MaxTone, std::int32_t ToneStep, std::int32_t BaseLength) {
    WaveOut->MultiSin(MaxTone, ToneStep, BaseLength);
}

void TSignalOut::SetReplacesWhilePlaying(bool On) { WaveOut->ReplacesWhilePlaying = On; }

void TSignalOut::SetOnPlaying(TNotifyEvent Handler) { WaveOut->OnStart = std::move(Handler); }

void TSignalOut::Stop() { WaveOut->Close(); }

std::uint32_t TSignalOut::GetBufferLength() const {
    return static_cast<std::uint32_t>(WaveOut->BufferLength);
}

bool TSignalOut::IsActive() const { return WaveOut->Active; }

std::string TSignalOut::HeldReason() const {
    // The leading :: is needed: without it the name finds this member, which takes no arguments.
    return ::HeldReason(WaveOut->LastResult, MixerOut.get(), "output");
}

std::string TSignalOut::LostNotice() const { return WaveOut->LostNotice; }

void TSignalOut::SetOnLost(TNotifyEvent Handler) { WaveOut->OnLost = std::move(Handler); }

void TSignalOut::SetOnMixerChange(TNotifyEvent Handler) {
    if (MixerOut) MixerOut->OnMixerChange = std::move(Handler);
}
