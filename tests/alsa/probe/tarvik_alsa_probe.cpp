// A second program on the ALSA backend, for the tests that need one:
//   tarvik_alsa_probe list           prints the wave devices ("output: NAME", "input: NAME")
//   tarvik_alsa_probe hold NAME      changes the speakers controls of the mixer of output
//                                    device NAME, prints "holding" and waits (30 s at most)
//                                    for a signal to end it
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "uAlsaBackend.h"
#include "uLineControls.h"
#include "uMMSystem.h"
#include "uMessageLoop.h"
#include "uSimCard.h"

using namespace platform;

namespace {

std::string OutputName(UINT Device) {
    WAVEOUTCAPSA Caps{};
    waveOutGetDevCapsA(Device, &Caps, sizeof Caps);
    return Caps.szPname;
}

int List() {
    for (UINT Device = 0; Device < waveOutGetNumDevs(); ++Device)
        std::printf("output: %s\n", OutputName(Device).c_str());
    for (UINT Device = 0; Device < waveInGetNumDevs(); ++Device) {
        WAVEINCAPSA Caps{};
        waveInGetDevCapsA(Device, &Caps, sizeof Caps);
        std::printf("input: %s\n", Caps.szPname);
    }
    return 0;
}

MMRESULT Set(HMIXER Mixer, const MIXERCONTROLA& Control, DWORD Channels, DWORD Value) {
    // A uniform control takes a single value for the whole line, any other control one per
    // channel: on a stereo line that is a Count of 1 or 2, and Values must hold exactly that many
    // entries.
    const DWORD Count = (Control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : Channels;
    std::vector<DWORD> Values(Count, Value);
    MIXERCONTROLDETAILS Details{sizeof Details, Control.dwControlID, Count, 0, sizeof(DWORD), Values.data()};
    return mixerSetControlDetails(Mixer, &Details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

int Hold(const char* Name) {
    // The name is compared with the one in the capability record, so NAME must be spelled as the
    // list command prints it. If none matches, Device ends at the device count and goes to
    // mixerGetID like that.
    UINT Device = 0;
    while (Device < waveOutGetNumDevs() && OutputName(Device) != Name) ++Device;
    UINT MixerId = 0;
    HMIXER Mixer = 0;
    // CALLBACK_WINDOW needs a window to send change messages to; this one ignores them.
    const HWND Target = AllocateHWnd([](const TMessage&) {});
    if (mixerGetID(Device, &MixerId, MIXER_OBJECTF_WAVEOUT) ||
        mixerOpen(&Mixer, MixerId, Target, 0, CALLBACK_WINDOW))
        return 2;
    MIXERLINEA Line{};
    Line.cbStruct = sizeof Line;
    if (mixerGetLineInfoA(Mixer, &Line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION)) return 2;
    std::vector<MIXERCONTROLA> Controls;
    if (GetLineControls(Mixer, Line, MIXER_OBJECTF_HMIXER, Controls)) return 2;
    for (const MIXERCONTROLA& Control : Controls) {
        // Volume controls get a level, the others 1, which is the on state of a switch.
        const DWORD Value = Control.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME ? 16384 : 1;
        if (Set(Mixer, Control, Line.cChannels, Value)) return 2;
    }
    std::printf("holding\n");
    // Output to a pipe is fully buffered, so without the flush a waiting test would not see the
    // word until exit. It comes after the last change, so its reader can count on the controls
    // being set.
    std::fflush(stdout);
    // The condition never holds, so the wait runs its full 30 s unless a signal ends the process;
    // reaching the return below means none came.
    RunUntil([] { return false; }, std::chrono::seconds(30));
    return 3;
}

}  // namespace

// Exit status 1 is wrong usage, 2 a failed mixer call, 3 a hold that timed out.
int main(int Count, char** Arguments) {
    alsa::Register();
    sim::TSimCard Card(sim::TClockMode::Virtual);
    if (Count == 2 && std::strcmp(Arguments[1], "list") == 0) return List();
    if (Count == 3 && std::strcmp(Arguments[1], "hold") == 0) return Hold(Arguments[2]);
    std::fprintf(stderr, "usage: tarvik_alsa_probe list | hold NAME\n");
    return 1;
}
