/*
 * Opens a PCM and negotiates its hardware and software parameters. OpenPcm checks the sample size,
 * opens the device and lets Configure set it up; the caller's Pcm is replaced only after
 * everything succeeded, whereas Setup may already have been written when an error is returned.
 */
#include "uAlsaPcm.h"

#include <cerrno>

namespace platform::alsa {

namespace {

constexpr unsigned PeriodMicroseconds = 10000;
constexpr unsigned BufferMicroseconds = 200000;

int Configure(snd_pcm_t* Pcm, TWaveDirection Direction, const WAVEFORMATEX& Format, TPcmSetup& Setup) {
    snd_pcm_hw_params_t* Hw = nullptr;
    snd_pcm_hw_params_alloca(&Hw);
    int Error = snd_pcm_hw_params_any(Pcm, Hw);
    if (Error < 0) return Error;
    if ((Error = snd_pcm_hw_params_set_access(Pcm, Hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) return Error;
    // OpenPcm lets just 8 and 16 bits through, so the other branch means 16. Wave data of 8 bits
    // is unsigned.
    const snd_pcm_format_t Sample = Format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if ((Error = snd_pcm_hw_params_set_format(Pcm, Hw, Sample)) < 0) return Error;
    if ((Error = snd_pcm_hw_params_set_channels(Pcm, Hw, Format.nChannels)) < 0) return Error;
    if ((Error = snd_pcm_hw_params_set_rate(Pcm, Hw, Format.nSamplesPerSec, 0)) < 0) return Error;
    unsigned Period = PeriodMicroseconds;
    unsigned Buffer = BufferMicroseconds;
    if ((Error = snd_pcm_hw_params_set_period_time_near(Pcm, Hw, &Period, nullptr)) < 0) return Error;
    if ((Error = snd_pcm_hw_params_set_buffer_time_near(Pcm, Hw, &Buffer, nullptr)) < 0) return Error;
    if ((Error = snd_pcm_hw_params(Pcm, Hw)) < 0) return Error;
    // The times were requests to the nearest possible value, so the sizes actually granted are
    // read back. At 48000 Hz, 10 ms and 200 ms come to 480 and 9600 frames.
    snd_pcm_hw_params_get_period_size(Hw, &Setup.PeriodFrames, nullptr);
    snd_pcm_hw_params_get_buffer_size(Hw, &Setup.BufferFrames);
    if (Setup.PeriodFrames == 0 || Setup.BufferFrames < Setup.PeriodFrames) return -EINVAL;

    snd_pcm_sw_params_t* Sw = nullptr;
    snd_pcm_sw_params_alloca(&Sw);
    if ((Error = snd_pcm_sw_params_current(Pcm, Sw)) < 0) return Error;
    if ((Error = snd_pcm_sw_params_set_avail_min(Pcm, Sw, Setup.PeriodFrames)) < 0) return Error;
    // With a buffer of 9600 frames playback starts by itself at 4800. The capture threshold of
    // 19200 exceeds the buffer, so ordinary reads do not start the device and an explicit start is
    // needed.
    const snd_pcm_uframes_t Start =
        Direction == TWaveDirection::Output ? Setup.BufferFrames / 2 : Setup.BufferFrames * 2;
    if ((Error = snd_pcm_sw_params_set_start_threshold(Pcm, Sw, Start)) < 0) return Error;
    if ((Error = snd_pcm_sw_params(Pcm, Sw)) < 0) return Error;
    return snd_pcm_nonblock(Pcm, 1);
}

}  // namespace

int OpenPcm(const std::string& Name, TWaveDirection Direction, const WAVEFORMATEX& Format, TPcm& Pcm,
            TPcmSetup& Setup) {
    snd_pcm_t* Handle = nullptr;
    const snd_pcm_stream_t Stream =
        Direction == TWaveDirection::Output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
    if (Format.wBitsPerSample != 8 && Format.wBitsPerSample != 16) return -EINVAL;
    // Non-blocking: a device held by another program answers "busy" at once
    // instead of stalling the GUI thread (a format test is a real open).
    int Error = snd_pcm_open(&Handle, Name.c_str(), Stream, SND_PCM_NONBLOCK);
    if (Error < 0) return Error;
    // Takes ownership before Configure runs, so its error return closes the handle.
    TPcm Opened(Handle);
    if ((Error = Configure(Handle, Direction, Format, Setup)) < 0) return Error;
    Pcm = std::move(Opened);
    return 0;
}

}  // namespace platform::alsa
