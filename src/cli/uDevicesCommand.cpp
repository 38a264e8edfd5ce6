#include <iostream>

#include "uCommands.h"
#include "uSoundCards.h"
#include "uWaveIn.h"
#include "uWaveOut.h"

namespace {

// Index, name and the format the device component chooses for it.
template <class TDevice>
void List(const std::string& Title) {
    bool Ok = false;
    TDevice Device(nullptr, {}, Ok);
    std::cout << Title << ":\n";
    const std::int32_t Count = Device.GetDeviceCount();
    if (Count == 0) std::cout << "  (none)\n";
    for (std::int32_t i = 0; i < Count; ++i) {
        const std::string Name = Device.GetDeviceName(i);
        Device.SetDeviceIndex(i);
        const bool Usable = Device.DeviceIndex == i;
        std::cout << "  " << i << "  " << Name << "  " << (Usable ? Device.GetFormatText() : "(not usable)")
                  << '\n';
    }
}

}  // namespace

int RunDevices() {
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    List<TWaveOut>("Output devices");
    List<TWaveIn>("Input devices");
    return ExitDone;
}
