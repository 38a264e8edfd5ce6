#include "uAlsaStream.h"

#include <cerrno>
#include <chrono>

#include "uAlsaResult.h"

namespace platform::alsa {

namespace {

// The thread's pause when the device has no room (playback) or no frames
// (capture): well below the 10 ms period, so the device never waits for it.
constexpr std::chrono::milliseconds DeviceWait{3};
// The longest pause with nothing to do; the calls that give it work wake it.
constexpr std::chrono::milliseconds IdleWait{100};

}  // namespace

TAlsaStream::TAlsaStream(TPcm Pcm, const TPcmSetup& Setup, const WAVEFORMATEX& Format, TWaveBufferSink& Sink,
                         std::string DeviceName)
    : FPcm(std::move(Pcm)), FSetup(Setup), FFormat(Format), FSink(Sink), FName(std::move(DeviceName)) {}

TAlsaStream::~TAlsaStream() { StopThread(); }

MMRESULT TAlsaStream::Prepare(WAVEHDR*) { return MMSYSERR_NOERROR; }

MMRESULT TAlsaStream::Unprepare(WAVEHDR*) { return MMSYSERR_NOERROR; }

MMRESULT TAlsaStream::Close() {
    StopThread();
    std::lock_guard Guard(FLock);
    if (FPcm && !FLost) snd_pcm_drop(FPcm.get());
    FPcm.reset();
    return MMSYSERR_NOERROR;
}

void TAlsaStream::StartThread() {
    FThread = std::thread([this] { Run(); });
}

void TAlsaStream::StopThread() {
    {
        std::lock_guard Guard(FLock);
        FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
}

void TAlsaStream::Run() {
    std::unique_lock Lock(FLock);
    while (!FStop) {
        const TNext Next = FPcm && !FLost ? Transfer() : TNext::Idle;
        if (Next == TNext::Wait)
            FWake.wait_for(Lock, DeviceWait);
        else if (Next == TNext::Idle)
            FWake.wait_for(Lock, IdleWait);
    }
}

TAlsaStream::TRecovery TAlsaStream::Recover(int Error, const char* What, bool Quiet) {
    if (Error == -EAGAIN) return TRecovery::Later;
    int Result = Error;
    if (Error == -EPIPE) {
        Result = snd_pcm_recover(FPcm.get(), Error, 1);
    } else if (Error == -ESTRPIPE) {
        Result = snd_pcm_resume(FPcm.get());
        if (Result == -EAGAIN) return TRecovery::Later;
        // A card that cannot resume its stream starts it afresh.
        if (Result < 0) Result = snd_pcm_prepare(FPcm.get());
    }
    if (Result >= 0) {
        if (!Quiet) Notice(std::string(What) + ", recovered.", false);
        return TRecovery::Recovered;
    }
    Lose(Error);
    return TRecovery::Lost;
}

void TAlsaStream::Lose(int Error) {
    FLost = true;
    FLostError = Error;
    std::string Text;
    AlsaResultText(AlsaResult(Error), Text);
    Notice("Device lost: " + Text + ".", false);
}

MMRESULT TAlsaStream::LostResult() const { return FLost ? AlsaResult(FLostError) : MMSYSERR_NOERROR; }

void TAlsaStream::Notice(const std::string& Text, bool Ok) {
    FSink.DeviceNotice("\"" + FName + "\": " + Text, Ok);
}

}  // namespace platform::alsa
