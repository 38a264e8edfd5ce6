// A playback stream: its thread writes the queued headers in order, the
// loops of the queue played without gaps, as fast as the device takes them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "uAlsaPlaybacks.h"
#include "uAlsaStream.h"
#include "uWaveQueues.h"

namespace platform::alsa {

class TAlsaPlayback final : public TAlsaStream {
  public:
    // The stream is one of Playbacks while it lives.
    TAlsaPlayback(TPcm Pcm, std::unique_ptr<TBoundedCalls> Calls, const TPcmSetup& Setup,
                  const WAVEFORMATEX& Format, TWaveBufferSink& Sink, std::string DeviceName,
                  std::shared_ptr<TAlsaPlaybacks> Playbacks);
    ~TAlsaPlayback() override;

    MMRESULT Queue(WAVEHDR* Header) override;
    MMRESULT Start() override;
    MMRESULT Reset() override;
    MMRESULT GetPosition(DWORD& Samples) override;
    // A closed playback plays nothing: it leaves Playbacks first.
    MMRESULT Close() override;

    // Seconds from now until the first frame written since the PCM was last
    // prepared reaches the card (0 or less: it plays already), from the PCM's
    // delay; none unless the PCM runs. Any thread.
    std::optional<double> UntilItsRunPlays();

  private:
    TNext Transfer() override;

    // Starts a prepared PCM once half its buffer is queued, or All of what
    // there is to play; false when the device is lost.
    bool StartWhenDue(snd_pcm_sframes_t Room, bool All);
    // Refills FChunk from the queue with up to Room frames; false when the
    // queue holds none to play yet.
    bool Fill(snd_pcm_uframes_t Room);
    // Passes a recovery's outcome on; a recovered PCM begins a new run.
    TRecovery Recovered(TRecovery Recovery);

    TWavePlayQueue FQueue;
    // The frames taken from the queue (whose headers went back already); its
    // last FUnwritten frames the device has not taken yet.
    std::vector<char> FChunk;
    std::uint64_t FUnwritten = 0;
    // The queue ran empty: the underrun that follows is the end of the
    // data, not a fault.
    bool FStarved = false;
    // The frames written since the PCM was last prepared.
    std::uint64_t FRunWritten = 0;
    const std::shared_ptr<TAlsaPlaybacks> FPlaybacks;
};

}  // namespace platform::alsa
