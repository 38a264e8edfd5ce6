#include "uAlsaStream.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "uAlsaResult.h"

namespace platform::alsa {

namespace {

// The thread's pause when the device has no room (playback) or no frames
// (capture): well below the 10 ms period, so the device never waits for it.
constexpr std::chrono::milliseconds DeviceWait{3};
// The longest pause with nothing to do; the calls that give it work wake it.
constexpr std::chrono::milliseconds IdleWait{100};
// Recoveries closer than this to each other are one stretch, counted.
constexpr std::chrono::milliseconds RecoveryGap{250};
// A stretch this long of recoveries, at least one per MaxRecoveryInterval,
// is a device that keeps failing.
constexpr std::chrono::milliseconds PersistentFailure{1000};
constexpr std::chrono::milliseconds MaxRecoveryInterval{50};

std::string Seconds(std::chrono::steady_clock::duration Duration) {
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.1f", std::chrono::duration<double>(Duration).count());
    return Text;
}

std::string Lower(std::string Text) {
    for (char& C : Text) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Text;
}

}  // namespace

TAlsaStream::TAlsaStream(TPcm Pcm, std::unique_ptr<TBoundedCalls> Calls, const TPcmSetup& Setup,
                         const WAVEFORMATEX& Format, TWaveBufferSink& Sink, std::string DeviceName,
                         const std::string& Verb)
    : FPcm(std::move(Pcm)),
      FSetup(Setup),
      FFormat(Format),
      FSink(Sink),
      FName(std::move(DeviceName)),
      FMoved(TClock::now()),
      FCalls(std::move(Calls)),
      FStalled("it " + Verb + " no data for " + Seconds(PcmDeadline) + " s") {}

TAlsaStream::~TAlsaStream() {
    StopThread();
    std::lock_guard Guard(FLock);
    ClosePcm();
}

MMRESULT TAlsaStream::Prepare(WAVEHDR*) { return MMSYSERR_NOERROR; }

MMRESULT TAlsaStream::Unprepare(WAVEHDR*) { return MMSYSERR_NOERROR; }

MMRESULT TAlsaStream::Close() {
    StopThread();
    std::lock_guard Guard(FLock);
    ClosePcm();
    return MMSYSERR_NOERROR;
}

void TAlsaStream::ClosePcm() {
    if (!FPcm) return;
    // A call given up on holds the PCM too and closes it when it returns; a
    // close refused by a given-up worker only lets go of this share.
    FCalls->Run([Pcm = std::move(FPcm)]() mutable { Pcm.reset(); });
}

int TAlsaStream::OnPcm(std::function<int(snd_pcm_t*)> Call) {
    if (FLost) return -ETIMEDOUT;
    auto Result = std::make_shared<int>(0);
    if (FCalls->Run([Pcm = FPcm, Result, Call = std::move(Call)] { *Result = Call(Pcm.get()); }))
        return *Result;
    Lose(-ETIMEDOUT, "it does not answer (a call took over " + Seconds(PcmDeadline) + " s)");
    return -ETIMEDOUT;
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
    // Close and the destructors may each come here; after the first join the thread is no longer
    // joinable and the call does nothing more.
    if (FThread.joinable()) FThread.join();
}

void TAlsaStream::Run() {
    std::unique_lock Lock(FLock);
    while (!FStop) {
        const TNext Next = FPcm && !FLost ? Transfer() : TNext::Idle;
        const auto Now = TClock::now();
        if (FRecoveries.Count > 0 && Now - FRecoveries.Last > RecoveryGap) EndRecoveries();
        if (Next != TNext::Wait)
            FMoved = Now;
        else if (!FLost && Now - FMoved > PcmDeadline) {
            TBoundedCalls::NoteStall();
            Lose(-ETIMEDOUT, FStalled);
        }
        if (Next == TNext::Wait)
            FWake.wait_for(Lock, DeviceWait);
        else if (Next == TNext::Idle)
            FWake.wait_for(Lock, IdleWait);
    }
}

TAlsaStream::TRecovery TAlsaStream::Recover(int Error, const char* Kind, bool Quiet,
                                            const std::string& Detail) {
    if (Error == -EAGAIN) return TRecovery::Later;
    int Result = Error;
    if (Error == -EPIPE) {
        Result = OnPcm([Error](snd_pcm_t* Pcm) { return snd_pcm_recover(Pcm, Error, 1); });
    } else if (Error == -ESTRPIPE) {
        Result = OnPcm(snd_pcm_resume);
        if (Result == -EAGAIN) return TRecovery::Later;
        // A card that cannot resume its stream starts it afresh.
        if (Result < 0 && !FLost) Result = OnPcm(snd_pcm_prepare);
    }
    if (FLost) return TRecovery::Lost;
    if (Result < 0) {
        Lose(Error);
        return TRecovery::Lost;
    }
    if (Quiet) return TRecovery::Recovered;
    const auto Now = TClock::now();
    if (FRecoveries.Count > 0 && (Now - FRecoveries.Last > RecoveryGap || FRecoveries.Kind != Kind))
        EndRecoveries();
    if (FRecoveries.Count == 0) {
        FRecoveries = {Kind, 0, Now, Now};
        Notice(std::string(Kind) + Detail + ", recovered.", false);
    }
    ++FRecoveries.Count;
    FRecoveries.Last = Now;
    const auto Lasted = Now - FRecoveries.First;
    if (Lasted > PersistentFailure && Lasted < MaxRecoveryInterval * static_cast<int>(FRecoveries.Count)) {
        const std::string Why = "it keeps failing (" + std::to_string(FRecoveries.Count) + " " + Lower(Kind) +
                                "s in " + Seconds(Lasted) + " s)";
        FRecoveries = {};
        Lose(Error, Why);
        return TRecovery::Lost;
    }
    return TRecovery::Recovered;
}

void TAlsaStream::EndRecoveries() {
    // A single recovery was already reported in full when its stretch began.
    if (FRecoveries.Count > 1)
        Notice(FRecoveries.Kind + ", recovered (\u00D7" + std::to_string(FRecoveries.Count) + " in " +
                   Seconds(FRecoveries.Last - FRecoveries.First) + " s).",
               false);
    FRecoveries = {};
}

void TAlsaStream::Lose(int Error) {
    std::string Text;
    AlsaResultText(AlsaResult(Error), Text);
    Lose(Error, Text);
}

void TAlsaStream::Lose(int Error, const std::string& Why) {
    if (FRecoveries.Count > 0) EndRecoveries();
    FLost = true;
    FLostError = Error;
    FSink.DeviceLost("\"" + FName + "\": Device lost: " + Why + ".");
}

MMRESULT TAlsaStream::LostResult() const { return FLost ? AlsaResult(FLostError) : MMSYSERR_NOERROR; }

void TAlsaStream::Notice(const std::string& Text, bool Ok) {
    FSink.DeviceNotice("\"" + FName + "\": " + Text, Ok);
}

}  // namespace platform::alsa
