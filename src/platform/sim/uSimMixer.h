// The mixer of a simulated sound card. Creating a TSimMixer on a card
// registers a simulated mixer driver that serves the card's wave devices
// (mixerGetID finds it for both) and couples its settings to the card's bench:
// the output level is the speakers volume times the wave output volume, 0 when
// either is muted; each input channel's level is the recording volume times
// the selected sources' volumes, and only line-in and auxiliary carry the
// fixture's signal. Destroying it takes the driver out of the numbering and
// gives the bench its neutral levels back. Without a TSimMixer the card has no
// mixer.
//
// For tests it also plays "another program": a one-off change of a control,
// or a control held at a value (written back after every change, from the
// message loop, as another program would on its change notification; a
// component that captured the same control fights it without end, as two
// programs would). Every
// mixer call that returns a code can be made to fail (Faults()).
//
// Threads: GUI thread only. The card must outlive its mixer.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "uFaultInjection.h"
#include "uMMSystem.h"
#include "uSimCard.h"
#include "uSimMixerLayout.h"

namespace platform::sim {

// The mixer calls that reach the simulated mixer, for fault injection.
// GetLineInfo covers destination and source queries, GetControlDetails value
// and item-name reads.
enum class TMixerCall {
    GetDevCaps,
    GetID,
    Open,
    Close,
    GetLineInfo,
    GetLineControls,
    GetControlDetails,
    SetControlDetails,
    Count
};

class TSimMixerDriver;

class TSimMixer {
  public:
    explicit TSimMixer(TSimCard& Card, const TSimMixerLayout& Layout = StandardMixerLayout());
    ~TSimMixer();
    TSimMixer(const TSimMixer&) = delete;
    TSimMixer& operator=(const TSimMixer&) = delete;

    // The global mixer number (-1 when not registered, which does not happen
    // while it lives).
    int MixerId() const;
    TFaultTable<TMixerCall>& Faults();

    // The first control of ControlType on the destination of DestinationType
    // (SourceType 0) or on its source of component type SourceType; 0 when
    // there is none.
    DWORD ControlID(DWORD DestinationType, DWORD SourceType, DWORD ControlType) const;
    std::vector<DWORD> Values(DWORD ControlID) const;
    // Every control's values, by control identifier.
    std::map<DWORD, std::vector<DWORD>> AllValues() const;

    // Another program changes a control once: every open handle is notified.
    // Returns the code of the change (MIXERR_INVALVALUE and the like).
    MMRESULT ChangeFromOutside(DWORD ControlID, const std::vector<DWORD>& Values);
    // Another program sets the control to Values and holds it there.
    MMRESULT Defend(DWORD ControlID, const std::vector<DWORD>& Values);
    void StopDefending(DWORD ControlID);

  private:
    std::shared_ptr<TSimMixerDriver> FDriver;
};

}  // namespace platform::sim
