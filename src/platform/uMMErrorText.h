// The texts of the multimedia result codes shared by the wave service.
#pragma once

#include "uMMSystem.h"

namespace platform {

// The text of a general (MMSYSERR_*) or wave (WAVERR_*) result code; nullptr
// for a code that has none.
const char* WaveResultText(MMRESULT Code);

// Copies the text of Code into Text (at most Size bytes with the final zero):
// MMSYSERR_BADERRNUM (and an empty text) for an unknown code,
// MMSYSERR_INVALPARAM when there is no room.
MMRESULT CopyResultText(const char* Known, char* Text, UINT Size);

}  // namespace platform
