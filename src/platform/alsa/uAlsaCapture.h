// A capture stream: from Start on, its thread reads what the device delivers
// into the queued headers in order and hands each full one back. The
// position counts every frame the device delivered, also those that found no
// header and those an overrun lost, so the reader sees that data is missing.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "uAlsaStream.h"
#include "uWaveQueues.h"

namespace platform::alsa {

class TAlsaCapture final : public TAlsaStream {
  public:
    TAlsaCapture(TPcm Pcm, std::unique_ptr<TBoundedCalls> Calls, const TPcmSetup& Setup,
                 const WAVEFORMATEX& Format, TWaveBufferSink& Sink, std::string DeviceName);
    ~TAlsaCapture() override;

    MMRESULT Queue(WAVEHDR* Header) override;
    MMRESULT Start() override;
    MMRESULT Reset() override;
    MMRESULT GetPosition(DWORD& Samples) override;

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
};

}  // namespace platform::alsa
