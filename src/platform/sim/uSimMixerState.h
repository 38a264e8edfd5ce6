// The lines, controls and values of one simulated mixer, built from its
// layout, and the levels its settings give the virtual bench.
//
// Identifiers: destination k is line 0xFFFF0000 + k, source s of destination
// k is line (k + 1) x 0x10000 + s; controls are numbered from 1 in layout
// order (each destination's controls, then its sources' controls).
//
// Not thread-safe: its owner calls it on the GUI thread.
#pragma once

#include <map>
#include <vector>

#include "uMixerDriver.h"
#include "uSimMixerLayout.h"

namespace platform::sim {

// What the mixer settings make of the bench's signal path.
struct TSimMixerLevels {
    // Speakers volume x wave output volume (left channel), 0 when either is
    // muted.
    long double Output = 1;
    // Recording volume x the volume of the selected sources that carry the
    // fixture's signal, per input channel.
    long double Input[2] = {1, 1};
    // A selected recording source carries the fixture's signal (only line-in
    // and auxiliary do).
    bool Signal = true;
};

class TSimMixerState {
  public:
    explicit TSimMixerState(const TSimMixerLayout& Layout);

    TMixerCaps Caps() const;
    MMRESULT GetDestination(DWORD Destination, TMixerLineInfo& Line) const;
    MMRESULT GetSource(DWORD Destination, DWORD Source, TMixerLineInfo& Line) const;
    MMRESULT GetLineControls(DWORD LineID, std::vector<TMixerControlInfo>& Controls) const;
    MMRESULT GetControl(DWORD ControlID, TMixerControlInfo& Control) const;
    MMRESULT GetValues(DWORD ControlID, std::vector<DWORD>& Values) const;
    // Checks the values against the control (MIXERR_INVALVALUE) and stores
    // them as the control keeps them (a rounding fader rounds).
    MMRESULT SetValues(DWORD ControlID, const std::vector<DWORD>& Values);
    MMRESULT GetItems(DWORD ControlID, std::vector<TMixerListItem>& Items) const;

    // The first control of ControlType on the destination of DestinationType
    // (SourceType 0) or on its first source of component type SourceType; 0
    // when there is none.
    DWORD FindControl(DWORD DestinationType, DWORD SourceType, DWORD ControlType) const;
    std::map<DWORD, std::vector<DWORD>> AllValues() const;

    TSimMixerLevels Levels() const;

  private:
    struct TControl {
        TMixerControlInfo Info;
        DWORD Step = 1;
        std::vector<std::size_t> ItemSources;  // a selector's items: source indexes
        std::vector<TMixerListItem> Items;
        std::vector<DWORD> Values;
    };
    struct TLine {
        TMixerLineInfo Info;
        std::vector<DWORD> Controls;
    };
    struct TDestination {
        TLine Line;
        std::vector<TLine> Sources;
    };

    const TLine* FindLine(DWORD LineID) const;
    const TDestination* FindDestination(DWORD ComponentType) const;
    // The line's volume on Channel, 0..1.
    long double LineVolume(const TLine& Line, DWORD Channel) const;
    bool LineMuted(const TLine& Line) const;
    long double LineGain(const TLine& Line, DWORD Channel) const;
    // The sources the recording takes in: the selected ones (their mutes only
    // silence monitoring), or without a selector the unmuted ones.
    std::vector<const TLine*> FeedingSources(const TDestination& Dst) const;

    std::string FName;
    std::vector<TDestination> FDestinations;
    std::map<DWORD, TControl> FControls;
};

}  // namespace platform::sim
