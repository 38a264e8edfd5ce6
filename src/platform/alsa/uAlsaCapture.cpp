/*
 * Moves sound from an open ALSA capture PCM into the headers the caller queued. Start sets the
 * stream running and lets the thread begun in the constructor work: Transfer reads what is ready
 * into FChunk, and FQueue spreads it over the headers, which go back through the sink. FPosition
 * counts delivered and lost frames alike, and Reset adds the room of the headers it returns.
 */
#include "uAlsaCapture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "uAlsaResult.h"

namespace platform::alsa {

TAlsaCapture::TAlsaCapture(TPcm Pcm, std::unique_ptr<TBoundedCalls> Calls, const TPcmSetup& Setup,
                           const WAVEFORMATEX& Format, TWaveBufferSink& Sink, std::string DeviceName,
                           std::shared_ptr<const TAlsaPlaybacks> Playbacks)
    : TAlsaStream(std::move(Pcm), std::move(Calls), Setup, Format, Sink, std::move(DeviceName), "delivered"),
      FQueue(Format.nBlockAlign),
      FChunk(Setup.BufferFrames * Format.nBlockAlign),
      FPlaybacks(std::move(Playbacks)) {
    // Comes last because the thread may call Transfer at once, which needs the queue and the chunk
    // built.
    StartThread();
}

// The thread must end here, while FQueue and FChunk still exist and Transfer still resolves to
// this class.
TAlsaCapture::~TAlsaCapture() { StopThread(); }

MMRESULT TAlsaCapture::Queue(WAVEHDR* Header) {
    std::lock_guard Guard(FLock);
    if (FLost) return LostResult();
    FQueue.Push(Header);
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaCapture::Start() {
    std::lock_guard Guard(FLock);
    if (FLost) return LostResult();
    if (FStarted) return MMSYSERR_NOERROR;
    // ALSA refuses to start a stream that is already running, so that state counts as success.
    int Error = snd_pcm_state(FPcm.get()) == SND_PCM_STATE_RUNNING ? 0 : OnPcm(snd_pcm_start);
    if (Error == -EPIPE || Error == -ESTRPIPE) {
        const TRecovery Recovery = Recover(Error, "Overrun", true);
        if (Recovery == TRecovery::Recovered) Error = OnPcm(snd_pcm_start);
        // A card still suspended: the thread resumes and starts the stream
        // once the card is back.
        if (Recovery == TRecovery::Later) Error = 0;
    }
    if (Error < 0) {
        if (!FLost && DeviceLost(Error)) Lose(Error);
        return AlsaResult(Error);
    }
    FStarted = true;
    FMoved = TClock::now();
    FWake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaCapture::Reset() {
    std::lock_guard Guard(FLock);
    // The frames the returned headers had room for count as passed, so a
    // caller adding up what it queued stays in step with the position.
    FPosition += FQueue.Clear([this](WAVEHDR* Header, DWORD Bytes) { FSink.BufferDone(Header, Bytes); });
    // Nothing once the device is lost.
    OnPcm(snd_pcm_drop);
    // A dropped stream cannot be started again until it is prepared.
    OnPcm(snd_pcm_prepare);
    FStarted = false;
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaCapture::GetPosition(DWORD& Samples) {
    std::lock_guard Guard(FLock);
    // The 64-bit count is cut to 32 bits, so it wraps after 4294967296 frames, about 27 hours at
    // 44100 Hz.
    Samples = static_cast<DWORD>(FPosition);
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaCapture::GetLead(DWORD& Frames) {
    // A card's converters delay the sound beyond what its driver counts: the
    // digital filters of a DAC and an ADC some tens of frames together.
    constexpr double ConverterDelay = 0.002;
    const std::optional<double> Until = FPlaybacks->UntilAllPlay();
    if (!Until) return MMSYSERR_NOTSUPPORTED;
    // With 0.1 s until all play at 44100 Hz, 0.102 x 44100 = 4498.2 is rounded up to 4499 frames.
    Frames = static_cast<DWORD>(std::ceil(std::max(*Until + ConverterDelay, 0.0) * FFormat.nSamplesPerSec));
    return MMSYSERR_NOERROR;
}

TAlsaStream::TNext TAlsaCapture::Overrun(int Error) {
    const auto Elapsed = std::chrono::duration<double>(TClock::now() - FMoved).count();
    const auto Lost = static_cast<std::uint64_t>(Elapsed * FFormat.nSamplesPerSec + 0.5);
    const TRecovery Recovery = Recover(Error, "Overrun", false, ": " + std::to_string(Lost) + " frames lost");
    if (Recovery == TRecovery::Lost) return TNext::Idle;
    if (Recovery == TRecovery::Recovered) {
        // A gap of 0.25 s at 44100 Hz adds 11025 frames. When recovery is put off, neither
        // FPosition nor FMoved changes here, so the next attempt measures the whole gap.
        FPosition += Lost;
        FMoved = TClock::now();
        OnPcm(snd_pcm_start);
    }
    return TNext::Wait;
}

TAlsaStream::TNext TAlsaCapture::Transfer() {
    if (!FStarted) return TNext::Idle;
    snd_pcm_t* const Pcm = FPcm.get();
    const snd_pcm_sframes_t Ready = snd_pcm_avail_update(Pcm);
    if (Ready < 0) return Overrun(static_cast<int>(Ready));
    if (static_cast<snd_pcm_uframes_t>(Ready) < FSetup.PeriodFrames) return TNext::Wait;

    // Bounded by what is ready, so the read need not wait, and by the frames FChunk has room for.
    const snd_pcm_uframes_t Wanted = std::min<snd_pcm_uframes_t>(Ready, FChunk.size() / FFormat.nBlockAlign);
    const snd_pcm_sframes_t Read = snd_pcm_readi(Pcm, FChunk.data(), Wanted);
    if (Read < 0) return Overrun(static_cast<int>(Read));
    FPosition += static_cast<std::uint64_t>(Read);
    // Advances with each piece copied, so the next header continues where the last one ended.
    const char* Next = FChunk.data();
    FQueue.Record(
        static_cast<std::uint64_t>(Read),
        [&Next, this](char* Data, std::uint64_t Frames) {
            const std::size_t Bytes = Frames * FFormat.nBlockAlign;
            std::memcpy(Data, Next, Bytes);
            Next += Bytes;
        },
        [this](WAVEHDR* Header, DWORD Bytes) { FSink.BufferDone(Header, Bytes); });
    return TNext::Again;
}

}  // namespace platform::alsa
