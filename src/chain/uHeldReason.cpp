/*
 * Puts the reason into words, testing the device before the mixer, so a device in use is the one
 * reported when both are held.
 */
#include "uHeldReason.h"

#include "uMixerControls.h"

std::string HeldReason(platform::MMRESULT LastResult, const TMixerControls* Mixer,
                       const std::string& Direction) {
    if (LastResult == platform::MMSYSERR_ALLOCATED)
        return "the " + Direction + " device is in use by another program";
    if (Mixer != nullptr && !Mixer->HeldControl.empty())
        return "the mixer control \"" + Mixer->HeldControl + "\" is held by another process";
    return {};
}
