// A second program on the ALSA backend, for the tests that need one:
//   tarvik_alsa_probe list           prints the wave devices ("output: NAME", "input: NAME")
//   tarvik_alsa_probe hold NAME      changes the speakers controls of the mixer of output
//                                    device NAME, prints "holding" and waits (30 s at most)
//                                    for a signal to end it
//   tarvik_alsa_probe defend CTL ELEMENT
//                                    holds mixer element ELEMENT of control device CTL at its
//                                    value through alsa-lib itself, as a volume daemon would
//                                    (writing it back after every change), prints "defending"
//                                    and waits likewise
#include <alsa/asoundlib.h>
#include <poll.h>

#include <algorithm>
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

// Hold compares this text exactly, so its NAME argument has to be spelled as List prints it.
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
    // A uniform control takes one value for all channels, any other one value per channel: a
    // stereo line needs two for a non-uniform volume, but one for a uniform switch.
    const DWORD Count = (Control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : Channels;
    std::vector<DWORD> Values(Count, Value);
    MIXERCONTROLDETAILS Details{sizeof Details, Control.dwControlID, Count, 0, sizeof(DWORD), Values.data()};
    return mixerSetControlDetails(Mixer, &Details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

int Hold(const char* Name) {
    // Without a match the loop ends with Device equal to the device count, an id that no output
    // has.
    UINT Device = 0;
    while (Device < waveOutGetNumDevs() && OutputName(Device) != Name) ++Device;
    UINT MixerId = 0;
    HMIXER Mixer = 0;
    // CALLBACK_WINDOW needs a window to notify; the handler ignores what arrives.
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
        // 16384 is a quarter of the 0 to 65535 scale of mixer volumes; every control of another
        // type is set to 1.
        const DWORD Value = Control.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME ? 16384 : 1;
        if (Set(Mixer, Control, Line.cChannels, Value)) return 2;
    }
    std::printf("holding\n");
    // Output into a pipe is buffered, so without the flush a parent waiting for this word would
    // not see it during the wait.
    std::fflush(stdout);
    // The condition is never true, so unless a signal ends the process first, the wait runs its
    // full 30 s and the exit status is 3.
    RunUntil([] { return false; }, std::chrono::seconds(30));
    return 3;
}

// Reads the element once as the value to hold, then compares and restores it after each wake-up.
// Failed set-up returns 2, and reaching the time limit returns 3.
int Defend(const char* CtlName, const char* Element) {
    snd_ctl_t* Ctl = nullptr;
    // Non-blocking mode lets the event loop below stop once the queue is empty, instead of waiting
    // inside snd_ctl_read.
    if (snd_ctl_open(&Ctl, CtlName, SND_CTL_NONBLOCK) < 0 || snd_ctl_subscribe_events(Ctl, 1) < 0) return 2;
    snd_ctl_elem_value_t* Held = nullptr;
    snd_ctl_elem_value_t* Now = nullptr;
    snd_ctl_event_t* Event = nullptr;
    snd_ctl_elem_value_malloc(&Held);
    snd_ctl_elem_value_malloc(&Now);
    snd_ctl_event_malloc(&Event);
    snd_ctl_elem_value_set_interface(Held, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_value_set_name(Held, Element);
    if (snd_ctl_elem_read(Ctl, Held) < 0) return 2;
    // The copy also gives Now the identity of the element, which the later reads need to address
    // it.
    snd_ctl_elem_value_copy(Now, Held);
    std::printf("defending\n");
    std::fflush(stdout);
    std::vector<pollfd> Descriptors(
        static_cast<std::size_t>(std::max(snd_ctl_poll_descriptors_count(Ctl), 0)));
    snd_ctl_poll_descriptors(Ctl, Descriptors.data(), static_cast<unsigned>(Descriptors.size()));
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < End) {
        // The 100 ms timeout brings the loop back to its deadline even when no event comes.
        if (poll(Descriptors.data(), Descriptors.size(), 100) <= 0) continue;
        // Queued events would keep the descriptor readable, so they are all taken first; their
        // content does not matter, as the value is read afresh.
        while (snd_ctl_read(Ctl, Event) > 0) {
        }
        // Writing only on a difference keeps the program from answering its own events. With 24
        // held and 10 written by another program, 24 is written back; the event of that write then
        // finds 24 and causes no further write.
        if (snd_ctl_elem_read(Ctl, Now) >= 0 && snd_ctl_elem_value_compare(Now, Held) != 0)
            snd_ctl_elem_write(Ctl, Held);
    }
    return 3;
}

}  // namespace

int main(int Count, char** Arguments) {
    alsa::Register();
    sim::TSimCard Card(sim::TClockMode::Virtual);
    if (Count == 2 && std::strcmp(Arguments[1], "list") == 0) return List();
    if (Count == 3 && std::strcmp(Arguments[1], "hold") == 0) return Hold(Arguments[2]);
    if (Count == 4 && std::strcmp(Arguments[1], "defend") == 0) return Defend(Arguments[2], Arguments[3]);
    std::fprintf(stderr, "usage: tarvik_alsa_probe list | hold NAME | defend CTL ELEMENT\n");
    return 1;
}
