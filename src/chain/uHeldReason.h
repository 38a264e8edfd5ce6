// Why a chain's device cannot be had: another program holds the device
// (Direction "input" or "output") or another process a control of its mixer.
#pragma once

#include <string>

#include "uMMSystem.h"

class TMixerControls;

// "" when neither holds it.
std::string HeldReason(platform::MMRESULT LastResult, const TMixerControls* Mixer,
                       const std::string& Direction);
