/*
 * Feeds queued wave headers to an ALSA device from a stream thread. Queue adds a header and wakes
 * the thread, whose Transfer copies frames through Fill into FChunk and writes them out. Headers
 * go back to the sink once their data is copied, which can be before it is heard, so FChunk and
 * FUnwritten carry what the device has yet to accept.
 */
#include "uAlsaPlayback.h"

#include <algorithm>

namespace platform::alsa {

TAlsaPlayback::TAlsaPlayback(TPcm Pcm, const TPcmSetup& Setup, const WAVEFORMATEX& Format,
                             TWaveBufferSink& Sink, std::string DeviceName)
    : TAlsaStream(std::move(Pcm), Setup, Format, Sink, std::move(DeviceName)), FQueue(Format.nBlockAlign) {
    FChunk.reserve(Setup.BufferFrames * Format.nBlockAlign);
    // Started last, because the thread depends on this class's Transfer and members; the
    // destructor stops it before they are destroyed.
    StartThread();
}

TAlsaPlayback::~TAlsaPlayback() { StopThread(); }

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
    if (!FLost) {
        snd_pcm_drop(FPcm.get());
        snd_pcm_prepare(FPcm.get());
    }
    // Forgets copied frames too, or the tail of a cancelled header would sound before the next
    // one.
    FUnwritten = 0;
    FStarved = false;
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaPlayback::GetPosition(DWORD& Samples) {
    std::lock_guard Guard(FLock);
    Samples = static_cast<DWORD>(FQueue.Played());
    return MMSYSERR_NOERROR;
}

// Call it only with FUnwritten at 0, since it discards the previous chunk.
bool TAlsaPlayback::Fill(snd_pcm_uframes_t Room) {
    FChunk.clear();
    FUnwritten = FQueue.Advance(
        static_cast<std::uint64_t>(Room),
        [this](const char* Data, std::uint64_t Count) {
            FChunk.insert(FChunk.end(), Data, Data + Count * FFormat.nBlockAlign);
        },
        [this](WAVEHDR* Header) { FSink.BufferDone(Header, 0); });
    return FUnwritten > 0;
}

TAlsaStream::TNext TAlsaPlayback::Transfer() {
    snd_pcm_t* const Pcm = FPcm.get();
    if (FUnwritten == 0 && FQueue.Empty()) {
        // Less than the start threshold was queued: play it all the same.
        if (snd_pcm_state(Pcm) == SND_PCM_STATE_PREPARED &&
            snd_pcm_avail_update(Pcm) < static_cast<snd_pcm_sframes_t>(FSetup.BufferFrames))
            snd_pcm_start(Pcm);
        FStarved = true;
        return TNext::Idle;
    }
    const snd_pcm_sframes_t Room = snd_pcm_avail_update(Pcm);
    if (Room < 0) {
        const TRecovery Recovery = Recover(static_cast<int>(Room), "Underrun", FStarved);
        if (Recovery == TRecovery::Recovered) FStarved = false;
        return Recovery == TRecovery::Lost ? TNext::Idle : TNext::Wait;
    }
    // Waits for a whole free period instead of writing in tiny pieces.
    if (static_cast<snd_pcm_uframes_t>(Room) < FSetup.PeriodFrames) return TNext::Wait;

    if (FUnwritten == 0 && !Fill(static_cast<snd_pcm_uframes_t>(Room))) {
        // A loop whose end header is not queued yet: the next Queue wakes us.
        FStarved = true;
        return TNext::Idle;
    }
    FStarved = false;
    // What an earlier round could not write goes first, so no frame is skipped.
    const std::uint64_t Frames = std::min<std::uint64_t>(FUnwritten, static_cast<std::uint64_t>(Room));
    // The unwritten frames are the tail of the chunk: if 300 of 480 frames were taken, 180 remain
    // and Data starts at frame 300.
    const char* const Data = FChunk.data() + FChunk.size() - FUnwritten * FFormat.nBlockAlign;
    const snd_pcm_sframes_t Written = snd_pcm_writei(Pcm, Data, Frames);
    // FUnwritten is unchanged here, so the same frames are tried again after a recovery.
    if (Written < 0) {
        const TRecovery Recovery = Recover(static_cast<int>(Written), "Underrun", false);
        return Recovery == TRecovery::Lost ? TNext::Idle : TNext::Wait;
    }
    FUnwritten -= static_cast<std::uint64_t>(Written);
    return TNext::Again;
}

}  // namespace platform::alsa
