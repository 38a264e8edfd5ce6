/*
 * Keeps the registry of wave drivers and numbers their devices consecutively, in registry order.
 */
#include "uWaveDriver.h"

namespace platform {

TDriverRegistry<TWaveDriver>& WaveDrivers() {
    static TDriverRegistry<TWaveDriver>* const Instance = new TDriverRegistry<TWaveDriver>;
    return *Instance;
}

TWaveDeviceRef ResolveWaveDevice(TWaveDirection Direction, UINT DeviceId) {
    UINT First = 0;
    for (auto& Driver : WaveDrivers().Drivers()) {
        const UINT Count = Driver->GetNumDevs(Direction);
        // With drivers of 2 and 3 devices, DeviceId 3 fails 3 < 2, then yields local number 1.
        if (DeviceId - First < Count) return {std::move(Driver), DeviceId - First};
        First += Count;
    }
    return {};
}

}  // namespace platform
