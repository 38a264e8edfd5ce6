// Opening an ALSA PCM with the exact wave format the meter asked for.
//
// A sound server's PCM plugin waits on its server without a bound in open,
// start, stop, prepare and close (a server stopped, or one whose session
// manager never links the stream), so these calls run on a worker
// (uAlsaBoundedCalls.h) with PcmDeadline; a PCM is shared with the calls on
// the worker, so one given up on closes it when it returns, on its thread.
#pragma once

#include <alsa/asoundlib.h>

#include <chrono>
#include <memory>
#include <string>

#include "uAlsaBoundedCalls.h"
#include "uMMSystem.h"
#include "uWaveDriver.h"

namespace platform::alsa {

// The longest a PCM call may block, and the longest a running stream may
// move no data before its device counts as lost.
constexpr std::chrono::milliseconds PcmDeadline{2000};

// Closes the PCM with its last owner.
using TPcm = std::shared_ptr<snd_pcm_t>;

struct TPcmSetup {
    snd_pcm_uframes_t PeriodFrames = 0;
    snd_pcm_uframes_t BufferFrames = 0;
};

// Opens Name for Direction with the format's rate, channels and sample type
// exactly (a rate the device cannot run fails the open), RW interleaved
// access (the pulse plugin hangs on drain with mmap), periods of about
// 10 ms, no start by a transfer (the streams start the PCM themselves, on
// the worker), and non-blocking transfers for the stream threads. Returns 0 or a negative ALSA error.
// The open runs on Calls within their deadline; past it the result is
// -ETIMEDOUT (the worker is given up and closes what it opened).
int OpenPcm(const std::string& Name, TWaveDirection Direction, const WAVEFORMATEX& Format,
            TBoundedCalls& Calls, TPcm& Pcm, TPcmSetup& Setup);

}  // namespace platform::alsa
