/*
 * Builds the lists of wave devices and mixers on first use and answers lookups from them. Each
 * accessor goes through the same once flag, so whichever is called first runs Load. The mixer maps
 * run parallel to the device lists: entry i of FOutputMixers is the mixer number of FOutputs[i],
 * and likewise for inputs.
 */
#include "uAlsaDeviceTable.h"

namespace platform::alsa {

void TAlsaDeviceTable::Load() {
    for (TPcmDevice& Device : ListPcmDevices()) {
        // One mixer per control device; a device without one gets a mixer of
        // its own that has no controls.
        UINT Mixer = 0;
        while (Mixer < FMixers.size() && (Device.Ctl.empty() || FMixers[Mixer].Ctl != Device.Ctl)) ++Mixer;
        // Copies the strings, so it must come before Device is moved into its list.
        if (Mixer == FMixers.size()) FMixers.push_back({Device.Ctl, Device.Name});
        const bool Output = Device.Direction == TWaveDirection::Output;
        (Output ? FOutputMixers : FInputMixers).push_back(Mixer);
        (Output ? FOutputs : FInputs).push_back(std::move(Device));
    }
}

const std::vector<TPcmDevice>& TAlsaDeviceTable::Devices(TWaveDirection Direction) {
    std::call_once(FLoaded, [this] { Load(); });
    return Direction == TWaveDirection::Output ? FOutputs : FInputs;
}

const std::vector<TMixerEntry>& TAlsaDeviceTable::Mixers() {
    std::call_once(FLoaded, [this] { Load(); });
    return FMixers;
}

bool TAlsaDeviceTable::MixerOf(TWaveDirection Direction, UINT Device, UINT& Mixer) {
    std::call_once(FLoaded, [this] { Load(); });
    const std::vector<UINT>& Map = Direction == TWaveDirection::Output ? FOutputMixers : FInputMixers;
    if (Device >= Map.size()) return false;
    Mixer = Map[Device];
    return true;
}

}  // namespace platform::alsa
