// Every control of one mixer line, as the mixer service lists them.
#pragma once

#include <cstdint>
#include <vector>

#include "uMMSystem.h"

// Reads the Line.cControls controls of Line into Controls (empty for a line
// without controls). Mixer and Flags address the mixer as the service takes
// it (an identifier, or an open handle with MIXER_OBJECTF_HMIXER). Returns the
// service's result; Controls is empty unless it is 0.
platform::MMRESULT GetLineControls(std::uintptr_t Mixer, const platform::MIXERLINEA& Line,
                                   platform::DWORD Flags, std::vector<platform::MIXERCONTROLA>& Controls);
