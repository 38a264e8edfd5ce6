/*
 * Maps result codes to fixed English texts and copies a text into a caller's buffer.
 * CopyResultText takes the text rather than the code, so the result of WaveResultText can be
 * passed straight on, null included.
 */
#include "uMMErrorText.h"

#include <algorithm>
#include <cstring>

namespace platform {

// The texts are string literals: they stay valid for the whole run and must not be freed. Mixer
// codes such as MIXERR_INVALLINE have no case here and give nullptr.
const char* WaveResultText(MMRESULT Code) {
    switch (Code) {
        case MMSYSERR_NOERROR:
            return "The specified command was carried out.";
        case MMSYSERR_ERROR:
            return "Undefined external error.";
        case MMSYSERR_BADDEVICEID:
            return "A device ID has been used that is out of range for your system.";
        case MMSYSERR_NOTENABLED:
            return "The driver failed to enable.";
        case MMSYSERR_ALLOCATED:
            return "The specified device is already in use. Wait until it is free, and then try again.";
        case MMSYSERR_INVALHANDLE:
            return "The specified device handle is invalid.";
        case MMSYSERR_NODRIVER:
            return "There is no driver installed on your system.";
        case MMSYSERR_NOMEM:
            return "There is not enough memory available for this task.";
        case MMSYSERR_NOTSUPPORTED:
            return "This function is not supported by the device.";
        case MMSYSERR_BADERRNUM:
            return "An error number was specified that is not defined in the system.";
        case MMSYSERR_INVALFLAG:
            return "An invalid flag was passed to a system function.";
        case MMSYSERR_INVALPARAM:
            return "An invalid parameter was passed to a system function.";
        case MMSYSERR_HANDLEBUSY:
            return "The handle is being used simultaneously on another thread.";
        case WAVERR_BADFORMAT:
            return "The specified format is not supported or cannot be translated.";
        case WAVERR_STILLPLAYING:
            // Adjacent literals join into one string, so the space ending each piece keeps the
            // words apart.
            return "Cannot perform this operation while media data is still playing. Reset the device, or "
                   "wait "
                   "until the data is finished playing.";
        case WAVERR_UNPREPARED:
            return "The wave header was not prepared. Prepare the header, and then try again.";
        case WAVERR_SYNC:
            return "Cannot open the device without using the WAVE_ALLOWSYNC flag.";
        default:
            return nullptr;
    }
}

MMRESULT CopyResultText(const char* Known, char* Text, UINT Size) {
    // Must come first: with Size 0, the unsigned Size - 1 below would wrap to a huge length.
    if (Text == nullptr || Size == 0) return MMSYSERR_INVALPARAM;
    const char* Source = Known != nullptr ? Known : "";
    // Leaves one byte for the final zero. With Size 10, "Undefined external error." is cut to the
    // 9 characters "Undefined", and the call still returns MMSYSERR_NOERROR.
    const std::size_t Length = std::min<std::size_t>(std::strlen(Source), Size - 1);
    std::memcpy(Text, Source, Length);
    Text[Length] = '\0';
    // Tests the pointer, not the length, so a known but empty text counts as success.
    return Known != nullptr ? MMSYSERR_NOERROR : MMSYSERR_BADERRNUM;
}

}  // namespace platform
