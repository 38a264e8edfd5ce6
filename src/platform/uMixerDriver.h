// The contract between the mixer service (uMixerService.cpp, the front end of
// the mixer* calls) and its backends (the simulated sound card, ALSA). A
// backend implements TMixerDriver and registers it in MixerDrivers(), real
// sound cards as TDriverKind::Real, simulated ones as TDriverKind::Simulated,
// so mixer numbers follow the same order as wave device numbers.
//
// What the front end has already done when it calls a backend:
// - the mixer identifier or open handle is mapped to the driver and its local
//   mixer number, which is below the driver's GetNumDevs() of that moment
//   (for a handle: of the moment it was opened); handles are the front end's,
//   a backend never sees one;
// - every record pointer is non-null and its cbStruct / size fields are the
//   record's size; the flags are checked and turned into the call that stands
//   for them (a destination or source line, all controls of a line, values or
//   item names), so a backend sees no flags;
// - line queries pass the destination and source numbers and the line
//   identifier as the caller gave them: a backend MUST check them
//   (MIXERR_INVALLINE);
// - control details: before a read or write the front end asks GetControl for
//   the control's shape and checks the caller's header against it
//   (cChannels 1, or the control's channel count when it is not uniform;
//   cMultipleItems the control's item count for a multiple-item control,
//   else 0; item names only of multiple-item controls); GetControlValues and
//   SetControlValues then always see the whole control: Channels x Items
//   values, channel-major (channel c, item i at c x Items + i). A caller that
//   addresses a multi-channel control with cChannels 1 reads channel 0 and
//   writes the same values to every channel; the front end does that
//   conversion;
// - after SetControlValues returned 0 the front end posts
//   MM_MIXM_CONTROL_CHANGE to every handle open on that mixer, the writer's
//   own included.
//
// What a backend must do:
// - check local line identifiers and control identifiers
//   (MIXERR_INVALLINE, MIXERR_INVALCONTROL) and the values written
//   (MIXERR_INVALVALUE for values outside the control's bounds or a single-
//   select selector without exactly one item on);
// - read back what was written: when the hardware has coarser steps than
//   0..65535, GetControlValues MUST return the last value written through
//   SetControlValues as long as the hardware still holds the step that value
//   was mapped to. A component that defends a control writes its value back
//   whenever the read-back differs, and would otherwise fight the hardware
//   without end (the simulated mixer's rounding test fader breaks this rule
//   on purpose);
// - describe a volume of a multi-channel line as not uniform, one value per
//   channel: TMixer sets a destination's volume channel by channel over the
//   line's channels, and its set-up fails on a uniform one;
// - report changes made outside the service (another program, the card's own
//   buttons) through ControlChanged of every sink open on that mixer, once per
//   change, and never the echo of its own SetControlValues;
// - after Close returned 0, never call that sink again.
//
// Threads: every TMixerDriver function is called on the GUI thread.
// TMixerChangeSink::ControlChanged may be called from any thread; the front
// end never holds a lock of its own while it calls a backend.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "uDriverRegistry.h"
#include "uMMSystem.h"
#include "uWaveDriver.h"

namespace platform {

// What a backend tells of one mixer; the front end fills MIXERCAPSA from it
// (the name cut to 31 characters).
struct TMixerCaps {
    std::string Name;
    DWORD Destinations = 0;
    WORD Mid = 0;
    WORD Pid = 0;
    DWORD DriverVersion = 0;
};

// One destination or source line; the front end fills MIXERLINEA from it
// (names cut to 63 and 15 characters).
struct TMixerLineInfo {
    std::string Name;
    std::string ShortName;
    DWORD LineID = 0;
    DWORD Line = 0;  // fdwLine
    DWORD ComponentType = 0;
    DWORD Channels = 1;
    DWORD Connections = 0;  // sources of a destination; 0 for a source
    DWORD Controls = 0;
    DWORD TargetType = MIXERLINE_TARGETTYPE_UNDEFINED;
    DWORD TargetDeviceID = 0;
    std::string TargetName;
};

// One control; the front end fills MIXERCONTROLA from it.
struct TMixerControlInfo {
    std::string Name;
    std::string ShortName;
    DWORD ControlID = 0;
    DWORD ControlType = 0;
    DWORD Control = 0;        // fdwControl: MIXERCONTROL_CONTROLF_*
    DWORD MultipleItems = 0;  // items of a multiple-item control, else 0
    std::int32_t Minimum = 0;
    std::int32_t Maximum = 0;
    DWORD Steps = 0;
    DWORD Channels = 1;  // the channels of its line; 1 for a uniform control

    DWORD ValueChannels() const { return (Control & MIXERCONTROL_CONTROLF_UNIFORM) ? 1 : Channels; }
    DWORD ValueItems() const { return (Control & MIXERCONTROL_CONTROLF_MULTIPLE) ? MultipleItems : 1; }
};

// One item of a multiple-item control: for a selector, Param1 is the line
// identifier of the source line the item stands for.
struct TMixerListItem {
    DWORD Param1 = 0;
    DWORD Param2 = 0;
    std::string Name;
};

// The way back to the components; one per open handle, owned by the front end.
class TMixerChangeSink {
  public:
    // Posts MM_MIXM_CONTROL_CHANGE (WParam = handle, LParam = ControlID) to the
    // handle's target. Any thread.
    virtual void ControlChanged(DWORD ControlID) = 0;

  protected:
    ~TMixerChangeSink() = default;
};

class TMixerDriver {
  public:
    virtual ~TMixerDriver() = default;
    virtual UINT GetNumDevs() = 0;
    virtual MMRESULT GetDevCaps(UINT Mixer, TMixerCaps& Caps) = 0;
    // The local mixer that serves wave device WaveDevice of WaveDriver.
    // MMSYSERR_NODRIVER when WaveDriver is not this backend's or the device has
    // no mixer: the front end then asks the next backend.
    virtual MMRESULT GetMixerOfWave(const TWaveDriver& WaveDriver, TWaveDirection Direction, UINT WaveDevice,
                                    UINT& Mixer) = 0;
    // One handle opened on Mixer; its outside changes go to Sink until Close.
    virtual MMRESULT Open(UINT Mixer, TMixerChangeSink& Sink) = 0;
    virtual MMRESULT Close(UINT Mixer, TMixerChangeSink& Sink) = 0;
    virtual MMRESULT GetDestination(UINT Mixer, DWORD Destination, TMixerLineInfo& Line) = 0;
    virtual MMRESULT GetSource(UINT Mixer, DWORD Destination, DWORD Source, TMixerLineInfo& Line) = 0;
    // All controls of a line, in the backend's order.
    virtual MMRESULT GetLineControls(UINT Mixer, DWORD LineID, std::vector<TMixerControlInfo>& Controls) = 0;
    // The shape of one control; MIXERR_INVALCONTROL when it does not exist.
    virtual MMRESULT GetControl(UINT Mixer, DWORD ControlID, TMixerControlInfo& Control) = 0;
    // The whole control: ValueChannels() x ValueItems() values.
    virtual MMRESULT GetControlValues(UINT Mixer, DWORD ControlID, std::vector<DWORD>& Values) = 0;
    virtual MMRESULT SetControlValues(UINT Mixer, DWORD ControlID, const std::vector<DWORD>& Values) = 0;
    // The ValueItems() items of a multiple-item control.
    virtual MMRESULT GetControlItems(UINT Mixer, DWORD ControlID, std::vector<TMixerListItem>& Items) = 0;
    // How long, in milliseconds, another program that defends a control of
    // Mixer may take to write it back after a change reached it: what a
    // capture test waits before it reads the control again. Another process
    // on a real card answers through its own event loop; a backend whose
    // changes and answers all travel through this process's message loop
    // answers 0.
    virtual DWORD GetAnswerTime(UINT Mixer) {
        (void)Mixer;
        return 10;
    }
};

// The registered mixer backends.
TDriverRegistry<TMixerDriver>& MixerDrivers();

}  // namespace platform
