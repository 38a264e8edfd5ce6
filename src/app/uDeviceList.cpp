/*
 * Lists one side's devices by opening that side's device component without a log or settings and
 * selecting each index in turn to ask for its format.
 */
#include "uDeviceList.h"

#include "uWaveIn.h"
#include "uWaveOut.h"

namespace {

template <class TDevice>
std::vector<TDeviceEntry> DevicesOf() {
    bool Ok = false;
    TDevice Device(nullptr, {}, Ok);
    std::vector<TDeviceEntry> Entries;
    const std::int32_t Count = Device.GetDeviceCount();
    for (std::int32_t i = 0; i < Count; ++i) {
        TDeviceEntry Entry{i, Device.GetDeviceName(i), std::nullopt};
        Device.SetDeviceIndex(i);
        // The index reads back as i only if the selection took; otherwise Format stays empty,
        // which marks the device unusable.
        if (Device.DeviceIndex == i) Entry.Format = Device.GetFormatText();
        Entries.push_back(std::move(Entry));
    }
    return Entries;
}

}  // namespace

std::vector<TDeviceEntry> ListDevices(TChainSide Side) {
    return Side == TChainSide::Output ? DevicesOf<TWaveOut>() : DevicesOf<TWaveIn>();
}
