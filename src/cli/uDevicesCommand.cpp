/*
 * Lists the output devices and then the input devices on standard output, through one template
 * that serves both device classes. Each device is selected in turn to learn its format, and the
 * exit status depends on whether the output could be written.
 */
#include <ostream>

#include "uCheckedOutput.h"
#include "uCommands.h"
#include "uSoundCards.h"
#include "uWaveIn.h"
#include "uWaveOut.h"

namespace {

// Index, name and the format the device component chooses for it.
template <class TDevice>
void List(std::ostream& Out, const std::string& Title) {
    bool Ok = false;
    // Ok is not consulted: the loop below tests each device by itself.
    TDevice Device(nullptr, {}, Ok);
    Out << Title << ":\n";
    const std::int32_t Count = Device.GetDeviceCount();
    if (Count == 0) Out << "  (none)\n";
    for (std::int32_t i = 0; i < Count; ++i) {
        const std::string Name = Device.GetDeviceName(i);
        Device.SetDeviceIndex(i);
        // The index reads back as i only if the selection took; otherwise the format text would
        // not belong to this device.
        const bool Usable = Device.DeviceIndex == i;
        Out << "  " << i << "  " << Name << "  " << (Usable ? Device.GetFormatText() : "(not usable)")
            << '\n';
    }
}

}  // namespace

int RunDevices() {
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    TCheckedOutput& Out = TCheckedOutput::StandardOutput();
    List<TWaveOut>(Out.Stream(), "Output devices");
    List<TWaveIn>(Out.Stream(), "Input devices");
    return Out.Flush() ? ExitDone : Out.ReportFailure();
}
