/*
 * Opens a PCM for one exact wave format on a worker, so that the caller waits no longer than Calls
 * allows. The worker opens the handle, sets the hardware parameters, reads back the sizes they led
 * to and derives the software parameters from those. Caller and worker share one heap record, and
 * the caller takes the PCM and sizes from it only after a call that ended in time and without
 * error.
 */
#include "uAlsaPcm.h"

#include <cerrno>

namespace platform::alsa {

namespace {

// The device may settle on other sizes near these; at 44100 Hz they ask for 441 frames a period
// and 8820 a buffer.
constexpr unsigned PeriodMicroseconds = 10000;
constexpr unsigned BufferMicroseconds = 200000;

int Configure(snd_pcm_t* Pcm, const WAVEFORMATEX& Format, TPcmSetup& Setup) {
    snd_pcm_hw_params_t* Hw = nullptr;
    snd_pcm_hw_params_alloca(&Hw);
    int Error = snd_pcm_hw_params_any(Pcm, Hw);
    if (Error < 0) return Error;
    if ((Error = snd_pcm_hw_params_set_access(Pcm, Hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) return Error;
    const snd_pcm_format_t Sample = Format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if ((Error = snd_pcm_hw_params_set_format(Pcm, Hw, Sample)) < 0) return Error;
    if ((Error = snd_pcm_hw_params_set_channels(Pcm, Hw, Format.nChannels)) < 0) return Error;
    if ((Error = snd_pcm_hw_params_set_rate(Pcm, Hw, Format.nSamplesPerSec, 0)) < 0) return Error;
    unsigned Period = PeriodMicroseconds;
    unsigned Buffer = BufferMicroseconds;
    if ((Error = snd_pcm_hw_params_set_period_time_near(Pcm, Hw, &Period, nullptr)) < 0) return Error;
    if ((Error = snd_pcm_hw_params_set_buffer_time_near(Pcm, Hw, &Buffer, nullptr)) < 0) return Error;
    if ((Error = snd_pcm_hw_params(Pcm, Hw)) < 0) return Error;
    snd_pcm_hw_params_get_period_size(Hw, &Setup.PeriodFrames, nullptr);
    snd_pcm_hw_params_get_buffer_size(Hw, &Setup.BufferFrames);
    // A playback writes only with a period of room, which a buffer shorter than a period could
    // never offer.
    if (Setup.PeriodFrames == 0 || Setup.BufferFrames < Setup.PeriodFrames) return -EINVAL;

    snd_pcm_sw_params_t* Sw = nullptr;
    snd_pcm_sw_params_alloca(&Sw);
    if ((Error = snd_pcm_sw_params_current(Pcm, Sw)) < 0) return Error;
    if ((Error = snd_pcm_sw_params_set_avail_min(Pcm, Sw, Setup.PeriodFrames)) < 0) return Error;
    // Above the buffer: no transfer starts the PCM (a start may block).
    if ((Error = snd_pcm_sw_params_set_start_threshold(Pcm, Sw, Setup.BufferFrames * 2)) < 0) return Error;
    if ((Error = snd_pcm_sw_params(Pcm, Sw)) < 0) return Error;
    return snd_pcm_nonblock(Pcm, 1);
}

}  // namespace

int OpenPcm(const std::string& Name, TWaveDirection Direction, const WAVEFORMATEX& Format,
            TBoundedCalls& Calls, TPcm& Pcm, TPcmSetup& Setup) {
    // Configure takes every width but 8 bits for 16, so other widths must end here.
    if (Format.wBitsPerSample != 8 && Format.wBitsPerSample != 16) return -EINVAL;
    struct TOpened {
        TPcm Pcm;
        TPcmSetup Setup;
        int Error = 0;
    };
    // Shared and not on the stack: a worker given up on may still write here after this function
    // has returned.
    auto Opened = std::make_shared<TOpened>();
    const snd_pcm_stream_t Stream =
        Direction == TWaveDirection::Output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
    if (!Calls.Run([Opened, Name, Stream, Format] {
            snd_pcm_t* Handle = nullptr;
            // Non-blocking: a device held by another program answers "busy"
            // at once (a format test is a real open).
            if ((Opened->Error = snd_pcm_open(&Handle, Name.c_str(), Stream, SND_PCM_NONBLOCK)) < 0) return;
            // Owns the handle from here on, so a failed Configure closes it on return.
            TPcm Pcm(Handle, snd_pcm_close);
            if ((Opened->Error = Configure(Handle, Format, Opened->Setup)) >= 0) Opened->Pcm = std::move(Pcm);
        }))
        return -ETIMEDOUT;
    if (Opened->Error < 0) return Opened->Error;
    Pcm = std::move(Opened->Pcm);
    Setup = Opened->Setup;
    return 0;
}

}  // namespace platform::alsa
