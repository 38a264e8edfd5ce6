/*
 * Plays queued wave headers from the stream thread. Queue adds headers and wakes the thread;
 * Transfer copies their frames into FChunk, writes what the device has room for and starts the PCM
 * once enough is buffered. FUnwritten carries the rest of a short write to the next round, and
 * FRunWritten counts the present run's frames for UntilItsRunPlays.
 */
#include "uAlsaPlayback.h"

#include <algorithm>

namespace platform::alsa {

TAlsaPlayback::TAlsaPlayback(TPcm Pcm, std::unique_ptr<TBoundedCalls> Calls, const TPcmSetup& Setup,
                             const WAVEFORMATEX& Format, TWaveBufferSink& Sink, std::string DeviceName,
                             std::shared_ptr<TAlsaPlaybacks> Playbacks)
    : TAlsaStream(std::move(Pcm), std::move(Calls), Setup, Format, Sink, std::move(DeviceName), "took"),
      FQueue(Format.nBlockAlign),
      FPlaybacks(std::move(Playbacks)) {
    FChunk.reserve(Setup.BufferFrames * Format.nBlockAlign);
    // Started here, not in the base constructor: the thread needs this class's Transfer, queue and
    // chunk in place.
    StartThread();
    FPlaybacks->Add(*this);
}

TAlsaPlayback::~TAlsaPlayback() {
    // UntilAllPlay asks the playbacks under the list's lock, so once Remove returns it is no
    // longer using this one and the members may go.
    FPlaybacks->Remove(*this);
    StopThread();
}

MMRESULT TAlsaPlayback::Queue(WAVEHDR* Header) {
    std::lock_guard Guard(FLock);
    if (FLost) return LostResult();
    FQueue.Push(Header);
    FWake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaPlayback::Start() { return MMSYSERR_NOERROR; }

MMRESULT TAlsaPlayback::Reset() {
    std::lock_guard Guard(FLock);
    FQueue.Clear([this](WAVEHDR* Header) { FSink.BufferDone(Header, 0); });
    // Nothing once the device is lost.
    OnPcm(snd_pcm_drop);
    // A dropped PCM must be prepared again before it takes writes, and StartWhenDue acts only on a
    // prepared one.
    OnPcm(snd_pcm_prepare);
    FUnwritten = 0;
    FStarved = false;
    FRunWritten = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaPlayback::Close() {
    FPlaybacks->Remove(*this);
    return TAlsaStream::Close();
}

// At 48000 Hz with a delay of 2400 frames, 1200 frames written give 0.025 s to go, while 7200
// written give -0.1 s: the run began to play 0.1 s ago.
std::optional<double> TAlsaPlayback::UntilItsRunPlays() {
    std::lock_guard Guard(FLock);
    snd_pcm_t* const Pcm = FPcm.get();
    snd_pcm_sframes_t Delay = 0;
    if (FLost || !Pcm || snd_pcm_state(Pcm) != SND_PCM_STATE_RUNNING || snd_pcm_delay(Pcm, &Delay) < 0)
        return std::nullopt;
    // A frame written now waits the delay; the run's first frame went
    // FRunWritten frames before it.
    return (static_cast<double>(Delay) - static_cast<double>(FRunWritten)) / FFormat.nSamplesPerSec;
}

MMRESULT TAlsaPlayback::GetPosition(DWORD& Samples) {
    std::lock_guard Guard(FLock);
    Samples = static_cast<DWORD>(FQueue.Played());
    return MMSYSERR_NOERROR;
}

bool TAlsaPlayback::Fill(snd_pcm_uframes_t Room) {
    // Clearing is right only while FUnwritten is 0, which Transfer checks before it calls. The
    // frames are copied because their headers go back before the device has them.
    FChunk.clear();
    FUnwritten = FQueue.Advance(
        static_cast<std::uint64_t>(Room),
        [this](const char* Data, std::uint64_t Count) {
            FChunk.insert(FChunk.end(), Data, Data + Count * FFormat.nBlockAlign);
        },
        [this](WAVEHDR* Header) { FSink.BufferDone(Header, 0); });
    return FUnwritten > 0;
}

TAlsaStream::TRecovery TAlsaPlayback::Recovered(TRecovery Recovery) {
    // A recovered PCM is prepared again: a new run begins.
    if (Recovery == TRecovery::Recovered) FRunWritten = 0;
    return Recovery;
}

bool TAlsaPlayback::StartWhenDue(snd_pcm_sframes_t Room, bool All) {
    snd_pcm_t* const Pcm = FPcm.get();
    if (Room < 0 || snd_pcm_state(Pcm) != SND_PCM_STATE_PREPARED) return true;
    // Room counts free frames: with a buffer of 8820, a room of 4410 leaves 4410 queued and starts
    // the PCM, while 4411 leaves 4409 and waits unless All is set.
    const auto Queued = static_cast<snd_pcm_uframes_t>(
        FSetup.BufferFrames - std::min<snd_pcm_uframes_t>(Room, FSetup.BufferFrames));
    if (Queued == 0 || (!All && Queued < FSetup.BufferFrames / 2)) return true;
    const int Error = OnPcm(snd_pcm_start);
    if (Error < 0 && !FLost) Recovered(Recover(Error, "Underrun", true));
    return !FLost;
}

TAlsaStream::TNext TAlsaPlayback::Transfer() {
    snd_pcm_t* const Pcm = FPcm.get();
    if (FUnwritten == 0 && FQueue.Empty()) {
        // Less than half the buffer was queued: play it all the same.
        StartWhenDue(snd_pcm_avail_update(Pcm), true);
        FStarved = true;
        return TNext::Idle;
    }
    const snd_pcm_sframes_t Room = snd_pcm_avail_update(Pcm);
    if (Room < 0) {
        // The idle round above ignores a negative room, so an underrun after the end of the data
        // surfaces here once more is queued; FStarved tells Recover which kind it is.
        const TRecovery Recovery = Recovered(Recover(static_cast<int>(Room), "Underrun", FStarved));
        if (Recovery == TRecovery::Recovered) FStarved = false;
        return Recovery == TRecovery::Lost ? TNext::Idle : TNext::Wait;
    }
    if (!StartWhenDue(Room, false)) return TNext::Idle;
    if (static_cast<snd_pcm_uframes_t>(Room) < FSetup.PeriodFrames) return TNext::Wait;

    if (FUnwritten == 0 && !Fill(static_cast<snd_pcm_uframes_t>(Room))) {
        // A loop whose end header is not queued yet: the next Queue wakes us.
        FStarved = true;
        return TNext::Idle;
    }
    FStarved = false;
    // What an earlier round could not write goes first, so no frame is skipped.
    const std::uint64_t Frames = std::min<std::uint64_t>(FUnwritten, static_cast<std::uint64_t>(Room));
    // The unwritten frames are the tail of FChunk: with 441 frames of 4 bytes and 141 unwritten,
    // the data starts at byte 1200.
    const char* const Data = FChunk.data() + FChunk.size() - FUnwritten * FFormat.nBlockAlign;
    const snd_pcm_sframes_t Written = snd_pcm_writei(Pcm, Data, Frames);
    if (Written < 0) {
        const TRecovery Recovery = Recovered(Recover(static_cast<int>(Written), "Underrun", false));
        return Recovery == TRecovery::Lost ? TNext::Idle : TNext::Wait;
    }
    FUnwritten -= static_cast<std::uint64_t>(Written);
    FRunWritten += static_cast<std::uint64_t>(Written);
    return TNext::Again;
}

}  // namespace platform::alsa
