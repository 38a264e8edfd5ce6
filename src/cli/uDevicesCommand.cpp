/*
 * Prints the output devices and then the input devices on standard output, and turns a failed
 * write into the exit status.
 */
#include <ostream>

#include "uCheckedOutput.h"
#include "uCommands.h"
#include "uDeviceList.h"
#include "uSoundCards.h"

namespace {

// Index, name and the format the device component chooses for it.
void List(std::ostream& Out, const std::string& Title, TChainSide Side) {
    Out << Title << ":\n";
    const std::vector<TDeviceEntry> Devices = ListDevices(Side);
    if (Devices.empty()) Out << "  (none)\n";
    for (const TDeviceEntry& Device : Devices)
        Out << "  " << Device.Index << "  " << Device.Name << "  "
            << (Device.Format ? *Device.Format : "(not usable)") << '\n';
}

}  // namespace

int RunDevices() {
    // Stays in scope until both lists are made, though no later line names it.
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    TCheckedOutput& Out = TCheckedOutput::StandardOutput();
    List(Out.Stream(), "Output devices", TChainSide::Output);
    List(Out.Stream(), "Input devices", TChainSide::Input);
    // List does not check its writes, so the flush decides the status.
    return Out.Flush() ? ExitDone : Out.ReportFailure();
}
