// A playback stream: its thread writes the queued headers in order, the
// loops of the queue played without gaps, as fast as the device takes them.
#pragma once

#include <cstdint>
#include <vector>

#include "uAlsaStream.h"
#include "uWaveQueues.h"

namespace platform::alsa {

class TAlsaPlayback final : public TAlsaStream {
  public:
    TAlsaPlayback(TPcm Pcm, std::unique_ptr<TBoundedCalls> Calls, const TPcmSetup& Setup,
                  const WAVEFORMATEX& Format, TWaveBufferSink& Sink, std::string DeviceName);
    ~TAlsaPlayback() override;

    MMRESULT Queue(WAVEHDR* Header) override;
    MMRESULT Start() override;
    MMRESULT Reset() override;
    MMRESULT GetPosition(DWORD& Samples) override;

  private:
    TNext Transfer() override;

    // Starts a prepared PCM once half its buffer is queued, or All of what
    // there is to play; false when the device is lost.
    bool StartWhenDue(snd_pcm_sframes_t Room, bool All);
    // Refills FChunk from the queue with up to Room frames; false when the
    // queue holds none to play yet.
    bool Fill(snd_pcm_uframes_t Room);

    TWavePlayQueue FQueue;
    // The frames taken from the queue (whose headers went back already); its
    // last FUnwritten frames the device has not taken yet.
    std::vector<char> FChunk;
    std::uint64_t FUnwritten = 0;
    // The queue ran empty: the underrun that follows is the end of the
    // data, not a fault.
    bool FStarved = false;
};

}  // namespace platform::alsa
