/*
 * Maps ALSA error numbers into a result range above AlsaResultBase and back to text, and singles
 * out errors that mean the device is gone.
 */
#include "uAlsaResult.h"

#include <alsa/asoundlib.h>

#include <cerrno>

namespace platform::alsa {

MMRESULT AlsaResult(int Error) { return AlsaResultBase + static_cast<MMRESULT>(Error < 0 ? -Error : Error); }

bool AlsaResultText(MMRESULT Code, std::string& Text) {
    if (Code <= AlsaResultBase || Code - AlsaResultBase > 0x7FFFFFFF - AlsaResultBase) return false;
    Text = std::string("ALSA error: ") + snd_strerror(-static_cast<int>(Code - AlsaResultBase));
    return true;
}

// Expects the negative ALSA form: -ENODEV counts as lost, while -EPIPE, an underrun or overrun,
// does not.
bool DeviceLost(int Error) {
    switch (-Error) {
        case ENODEV:
        case ENXIO:
        case EIO:
        case EBADFD:
        case ENOTCONN:
        case ECONNRESET:
        case ECONNREFUSED:
        case ESHUTDOWN:
        case ENOTTY:
            return true;
        default:
            return false;
    }
}

}  // namespace platform::alsa
