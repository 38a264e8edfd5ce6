// A capture stream: from Start on, its thread reads what the device delivers
// into the queued headers in order and hands each full one back. The
// position counts every frame the device delivered, also those that found no
// header and those an overrun lost, so the reader sees that data is missing.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "uAlsaPlaybacks.h"
#include "uAlsaStream.h"
#include "uWaveQueues.h"

namespace platform::alsa {

class TAlsaCapture final : public TAlsaStream {
  public:
    // Playbacks: the process's playbacks, which its lead waits for.
    TAlsaCapture(TPcm Pcm, std::unique_ptr<TBoundedCalls> Calls, const TPcmSetup& Setup,
                 const WAVEFORMATEX& Format, TWaveBufferSink& Sink, std::string DeviceName,
                 std::shared_ptr<const TAlsaPlaybacks> Playbacks);
    ~TAlsaCapture() override;

    MMRESULT Queue(WAVEHDR* Header) override;
    MMRESULT Start() override;
    MMRESULT Reset() override;
    MMRESULT GetPosition(DWORD& Samples) override;
    // The frames after a start until every open playback's run reaches its
    // card; cannot tell without a running playback of this process.
    MMRESULT GetLead(DWORD& Frames) override;

  private:
    TNext Transfer() override;
    // Recovers an overrun (Error) and counts the frames it lost: all that
    // the device delivered since the last read (FMoved), which the recovery
    // drops.
    TNext Overrun(int Error);

    TWaveRecordQueue FQueue;
    std::vector<char> FChunk;
    bool FStarted = false;
    std::uint64_t FPosition = 0;
    const std::shared_ptr<const TAlsaPlaybacks> FPlaybacks;
};

}  // namespace platform::alsa
