// The devices of one side as its device component lists them, for a front
// end that shows them: each with the format the component chooses for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uChainSide.h"

struct TDeviceEntry {
    std::int32_t Index = 0;
    std::string Name;
    std::optional<std::string> Format;  // none: the device cannot be used
};

// The devices of Side on the machine's sound cards as they are set up now.
std::vector<TDeviceEntry> ListDevices(TChainSide Side);
