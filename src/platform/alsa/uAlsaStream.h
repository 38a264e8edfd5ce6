// What the playback and capture streams share: the open PCM, the thread that
// moves the data, the recovery from under- and overruns, and the lost device.
//
// Threads: the TWaveStream calls come from the GUI thread; the stream's own
// thread runs Transfer. Both work under FLock; BufferDone and DeviceNotice
// are called with it held (the wave contract allows that). Transfers are
// non-blocking; the calls that may block (start, stop, prepare, recover,
// close) run on the stream's worker (OnPcm) within PcmDeadline, so no call
// holds the lock for longer. A call past the deadline, and a running stream
// that moves no data for as long, lose the device.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "uAlsaPcm.h"
#include "uWaveDriver.h"

namespace platform::alsa {

class TAlsaStream : public TWaveStream {
  public:
    // Calls is the worker the PCM was opened on; Verb what a device that
    // moves no data does not do ("took": "it took no data for 2.0 s").
    TAlsaStream(TPcm Pcm, std::unique_ptr<TBoundedCalls> Calls, const TPcmSetup& Setup,
                const WAVEFORMATEX& Format, TWaveBufferSink& Sink, std::string DeviceName,
                const std::string& Verb);
    ~TAlsaStream() override;

    MMRESULT Prepare(WAVEHDR* Header) override;
    MMRESULT Unprepare(WAVEHDR* Header) override;
    MMRESULT Close() override;

  protected:
    // Starts the thread; the derived constructor calls it last.
    void StartThread();
    // Stops the thread; the derived destructor calls it first, so that
    // Transfer never runs on a half-destroyed stream.
    void StopThread();

    enum class TNext {
        Again,  // data moved; there may be more at once
        Wait,   // the device has no room or no frames: a few milliseconds
                // (for PcmDeadline at most, then the device is lost)
        Idle,   // nothing to do until a call wakes the thread (FWake)
    };
    // One round of the thread's work, with the lock held.
    virtual TNext Transfer() = 0;

    enum class TRecovery {
        Recovered,  // the stream is prepared (or resumed) again
        Later,      // nothing done yet (no room, or the card still suspended)
        Lost,       // the device is gone
    };
    // Handles a negative result of a transfer call. An under- or overrun (and
    // a suspend) is recovered and, unless Quiet, counted: the first of a
    // stretch is reported as "<Kind><Detail>, recovered.", the stretch, once
    // it ends, as "<Kind>, recovered (×N in T s)." A stretch of recoveries
    // that goes on for more than PersistentFailure (a sound server gone
    // behind its plugin fails at every period) loses the device, and so does
    // any other error. A suspended card is asked to resume once per call,
    // never waited for, so the lock is not held while the system sleeps.
    TRecovery Recover(int Error, const char* Kind, bool Quiet, const std::string& Detail = {});
    // Runs a call that may block on the worker and returns its result; a
    // call past the deadline loses the device and gives -ETIMEDOUT, and so
    // does any call once the device is lost. With the lock held.
    int OnPcm(std::function<int(snd_pcm_t*)> Call);
    // Marks the device lost (Error is the code later calls return, Why the
    // reason) and reports it.
    void Lose(int Error, const std::string& Why);
    void Lose(int Error);
    // What a call on a lost device returns: 0 while the device is there.
    MMRESULT LostResult() const;
    void Notice(const std::string& Text, bool Ok);

    std::mutex FLock;
    std::condition_variable FWake;
    TPcm FPcm;
    const TPcmSetup FSetup;
    const WAVEFORMATEX FFormat;
    TWaveBufferSink& FSink;
    const std::string FName;
    bool FLost = false;
    using TClock = std::chrono::steady_clock;
    // When data last moved (or the stream had nothing to move).
    TClock::time_point FMoved;

  private:
    void Run();
    // Closes the PCM on the worker, within the deadline.
    void ClosePcm();
    // Reports a stretch of recoveries that has ended (none for a single one).
    void EndRecoveries();

    struct TRecoveries {
        std::string Kind;
        std::size_t Count = 0;
        TClock::time_point First, Last;
    };
    TRecoveries FRecoveries;
    std::unique_ptr<TBoundedCalls> FCalls;
    const std::string FStalled;
    int FLostError = 0;
    bool FStop = false;
    std::thread FThread;
};

}  // namespace platform::alsa
