// Opening an ALSA PCM with the exact wave format the meter asked for.
#pragma once

#include <alsa/asoundlib.h>

#include <memory>
#include <string>

#include "uMMSystem.h"
#include "uWaveDriver.h"

namespace platform::alsa {

struct TPcmCloser {
    void operator()(snd_pcm_t* Pcm) const { snd_pcm_close(Pcm); }
};
using TPcm = std::unique_ptr<snd_pcm_t, TPcmCloser>;

struct TPcmSetup {
    snd_pcm_uframes_t PeriodFrames = 0;
    snd_pcm_uframes_t BufferFrames = 0;
};

// Opens Name for Direction with the format's rate, channels and sample type
// exactly (a rate the device cannot run fails the open), RW interleaved
// access (the pulse plugin hangs on drain with mmap), periods of about
// 10 ms, a playback start once half the buffer is queued, and non-blocking
// transfers for the stream threads. Returns 0 or a negative ALSA error.
int OpenPcm(const std::string& Name, TWaveDirection Direction, const WAVEFORMATEX& Format, TPcm& Pcm,
            TPcmSetup& Setup);

}  // namespace platform::alsa
