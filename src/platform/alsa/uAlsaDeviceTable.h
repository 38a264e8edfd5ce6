// The ALSA devices of this run: the wave devices in both directions and the
// mixers that serve them, found once, on first use, and kept unchanged so
// that device numbers stay valid for the whole run.
//
// Threads: GUI thread (the wave and mixer drivers' calls).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "uAlsaDevices.h"

namespace platform::alsa {

struct TMixerEntry {
    std::string Ctl;   // the control device; empty for a device without one
    std::string Name;  // the name of the first wave device it serves
};

class TAlsaDeviceTable {
  public:
    const std::vector<TPcmDevice>& Devices(TWaveDirection Direction);
    const std::vector<TMixerEntry>& Mixers();
    // The mixer serving wave device Device of Direction; false when out of range.
    bool MixerOf(TWaveDirection Direction, UINT Device, UINT& Mixer);

  private:
    void Load();

    std::once_flag FLoaded;
    std::vector<TPcmDevice> FOutputs;
    std::vector<TPcmDevice> FInputs;
    std::vector<TMixerEntry> FMixers;
    std::vector<UINT> FOutputMixers;
    std::vector<UINT> FInputMixers;
};

}  // namespace platform::alsa
