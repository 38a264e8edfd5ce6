// Result codes for ALSA errors: one code per error, whose text names it, so
// a component's log line ("Open: " and the text) says what alsa-lib refused.
#pragma once

#include <string>

#include "uMMSystem.h"

namespace platform::alsa {

// Above every code of the multimedia services.
constexpr MMRESULT AlsaResultBase = 0x01000000;

// The code of a negative ALSA error code.
MMRESULT AlsaResult(int Error);
// "ALSA error: " and alsa-lib's text of the error; false for other codes.
bool AlsaResultText(MMRESULT Code, std::string& Text);

// Errors after which a device or control handle is gone for good (the card
// was removed, the sound server ended) rather than a call that failed.
bool DeviceLost(int Error);

}  // namespace platform::alsa
