// What the mixer tests share: a simulated card in virtual time with its mixer,
// a log that keeps every line, a handle that records the mixer's change
// notifications, and the control records as the mixer service returns them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "uCommon.h"
#include "uLineControls.h"
#include "uMMSystem.h"
#include "uMessageLoop.h"
#include "uSimCard.h"
#include "uSimMixer.h"

namespace mixertest {

using namespace platform;
using namespace platform::sim;

// Keeps log lines in arrival order, each with the flag it came with; a line whose flag is false
// counts as an error.
class TLogLines {
  public:
    // The callback holds a pointer to this object, so the log must outlive whatever may still call
    // it and must not move; a copy of the log gets no further lines.
    TMessageCallback Sink() {
        return [this](const std::string& Text, bool Ok) { Lines.emplace_back(Text, Ok); };
    }
    std::vector<std::string> Texts(bool Ok) const {
        std::vector<std::string> Result;
        for (const auto& [Text, LineOk] : Lines)
            if (LineOk == Ok) Result.push_back(Text);
        return Result;
    }
    std::vector<std::string> Errors() const { return Texts(false); }
    // Both the whole text and the flag must match: a line logged with false is not found by asking
    // for it with true.
    bool Has(const std::string& Text, bool Ok) const {
        for (const auto& Line : Lines)
            if (Line == std::make_pair(Text, Ok)) return true;
        return false;
    }
    std::vector<std::pair<std::string, bool>> Lines;
};

struct TMixerBench {
    explicit TMixerBench(const TSimMixerLayout& Layout = StandardMixerLayout()) : Mixer(Card, Layout) {}

    DWORD Control(DWORD Destination, DWORD Source, DWORD Type) const {
        return Mixer.ControlID(Destination, Source, Type);
    }

    // Card must stay declared before Mixer, which is constructed from it; members are destroyed in
    // reverse, so the mixer ends while its card still exists.
    TSimCard Card{TClockMode::Virtual};
    TSimMixer Mixer;
};

constexpr DWORD Speakers = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
constexpr DWORD Recording = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
constexpr DWORD WaveSource = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
constexpr DWORD LineIn = MIXERLINE_COMPONENTTYPE_SRC_LINE;
constexpr DWORD Microphone = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
constexpr DWORD Auxiliary = MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY;
// A local named Volume hides this constant, and using the name in that local's own initialiser
// would read the uninitialised local. Tests with such a local therefore spell out
// MIXERCONTROL_CONTROLTYPE_VOLUME.
constexpr DWORD Volume = MIXERCONTROL_CONTROLTYPE_VOLUME;
constexpr DWORD Mute = MIXERCONTROL_CONTROLTYPE_MUTE;
constexpr DWORD Mux = MIXERCONTROL_CONTROLTYPE_MUX;

// A handle of its own on a mixer that records every change notification.
class TChangeObserver {
  public:
    // FTarget is declared last, so Changes already exists when the window handler that fills it is
    // created. The mixer is opened after that because it needs the window.
    explicit TChangeObserver(UINT MixerId)
        : FTarget(AllocateHWnd([this](const TMessage& Message) {
              if (Message.Msg == MM_MIXM_CONTROL_CHANGE)
                  Changes.push_back(static_cast<DWORD>(Message.LParam));
          })) {
        Result = mixerOpen(&Handle, MixerId, FTarget, 0, CALLBACK_WINDOW);
    }
    ~TChangeObserver() {
        // Closes the mixer before its notification window goes. A test that closes Handle itself
        // must first set Result to an error, or the handle is closed twice.
        if (Result == MMSYSERR_NOERROR) mixerClose(Handle);
        DeallocateHWnd(FTarget);
    }
    TChangeObserver(const TChangeObserver&) = delete;
    TChangeObserver& operator=(const TChangeObserver&) = delete;

    MMRESULT Result;
    HMIXER Handle = 0;
    std::vector<DWORD> Changes;

  private:
    HWND FTarget;
};

// A control as the mixer service lists it, with the channel count of its line.
struct TControlRecord {
    MIXERCONTROLA Control{};
    DWORD Channels = 0;
};

inline std::vector<MIXERCONTROLA> LineControls(UINT MixerId, const MIXERLINEA& Line) {
    std::vector<MIXERCONTROLA> Controls;
    GetLineControls(MixerId, Line, MIXER_OBJECTF_MIXER, Controls);
    return Controls;
}

// Searches each destination line before its sources and returns the first match; without one the
// record stays at its defaults, with Channels 0.
inline TControlRecord FindControlRecord(UINT MixerId, DWORD ControlID) {
    MIXERCAPSA Caps{};
    mixerGetDevCapsA(MixerId, &Caps, sizeof Caps);
    auto Search = [&](const MIXERLINEA& Line, TControlRecord& Found) {
        for (const MIXERCONTROLA& Control : LineControls(MixerId, Line))
            if (Control.dwControlID == ControlID) {
                Found = {Control, Line.cChannels};
                return true;
            }
        return false;
    };
    TControlRecord Found;
    for (DWORD Dst = 0; Dst < Caps.cDestinations; ++Dst) {
        MIXERLINEA Line{};
        Line.cbStruct = sizeof Line;
        Line.dwDestination = Dst;
        if (mixerGetLineInfoA(MixerId, &Line, MIXER_GETLINEINFOF_DESTINATION) != 0) break;
        if (Search(Line, Found)) return Found;
        // The source queries below overwrite Line, including cConnections, so the count is saved
        // first.
        const DWORD Sources = Line.cConnections;
        for (DWORD Src = 0; Src < Sources; ++Src) {
            Line.dwSource = Src;
            if (mixerGetLineInfoA(MixerId, &Line, MIXER_GETLINEINFOF_SOURCE) == 0 && Search(Line, Found))
                return Found;
        }
    }
    return Found;
}

}  // namespace mixertest
