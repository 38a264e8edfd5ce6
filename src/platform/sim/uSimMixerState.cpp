/*
 * Turns a mixer layout into numbered lines and controls, answers queries about them, and computes
 * the bench levels from the current values. The constructor fixes the structure; afterwards only
 * SetValues changes anything, and only the stored values. Lines hold control identifiers while the
 * controls themselves live in one map, so queries, changes and the level calculation all read the
 * same values. Levels are worked out anew on each call, so a caller has to ask again after a
 * change.
 */
#include "uSimMixerState.h"

#include <algorithm>

namespace platform::sim {
namespace {

constexpr DWORD LineActive = 0x00000001;
constexpr DWORD LineIsSource = 0x80000000;
constexpr DWORD FullScale = 65535;

bool IsSelector(DWORD Type) {
    return Type == MIXERCONTROL_CONTROLTYPE_MUX || Type == MIXERCONTROL_CONTROLTYPE_MIXER;
}

bool CarriesFixtureSignal(DWORD ComponentType) {
    return ComponentType == MIXERLINE_COMPONENTTYPE_SRC_LINE ||
           ComponentType == MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY;
}

}  // namespace

TSimMixerState::TSimMixerState(const TSimMixerLayout& Layout) : FName(Layout.Name) {
    // Starts at 1 so that 0 can mean no control in FindControl. The counter runs on from one
    // MakeLine call to the next, so call order fixes the numbers: in the standard layout the
    // speakers get 1 and 2, their sources 3 to 10, the recording volume 11 and its selector 12.
    DWORD NextControl = 1;
    auto MakeLine = [&](const TSimLineLayout& Source, DWORD LineID, DWORD Flags, DWORD Connections,
                        const std::vector<TSimLineLayout>* Sources, DWORD FirstSourceID) {
        TLine Line;
        Line.Info.Name = Source.Name;
        Line.Info.ShortName = Source.ShortName;
        Line.Info.LineID = LineID;
        Line.Info.Line = Flags;
        Line.Info.ComponentType = Source.ComponentType;
        Line.Info.Channels = Source.Channels;
        Line.Info.Connections = Connections;
        Line.Info.Controls = static_cast<DWORD>(Source.Controls.size());
        Line.Info.TargetType = Source.TargetType;
        if (Source.TargetType == MIXERLINE_TARGETTYPE_WAVEOUT ||
            Source.TargetType == MIXERLINE_TARGETTYPE_WAVEIN)
            Line.Info.TargetName = FName;
        for (const TSimControlLayout& Given : Source.Controls) {
            TControl Control;
            TMixerControlInfo& Info = Control.Info;
            Info.Name = Given.Name;
            // Windows short names hold 16 characters including the terminator, so "Recording
            // Source" becomes "Recording Sourc".
            Info.ShortName = Given.Name.substr(0, 15);
            Info.ControlID = NextControl++;
            Info.ControlType = Given.Type;
            Info.Control = Given.Uniform ? MIXERCONTROL_CONTROLF_UNIFORM : 0;
            Info.Channels = Source.Channels;
            Info.Maximum = Given.Type == MIXERCONTROL_CONTROLTYPE_VOLUME ? FullScale : 1;
            // A step of 0 would divide by zero just below and again in SetValues.
            Control.Step = std::max<DWORD>(Given.Step, 1);
            // Counts the positions the fader can keep, 0 included: a step of 4096 gives 65535 /
            // 4096 + 1 = 16.
            if (Given.Type == MIXERCONTROL_CONTROLTYPE_VOLUME) Info.Steps = FullScale / Control.Step + 1;
            // Sources is null for source lines, so only a selector on a destination gets items.
            if (IsSelector(Given.Type) && Sources != nullptr) {
                Info.Control |= MIXERCONTROL_CONTROLF_MULTIPLE;
                Info.MultipleItems = static_cast<DWORD>(Given.Items.size());
                Control.ItemSources = Given.Items;
                for (std::size_t Index : Given.Items)
                    Control.Items.push_back({FirstSourceID + static_cast<DWORD>(Index),
                                             Sources->at(Index).ComponentType, Sources->at(Index).Name});
            }
            Control.Values = Given.Initial;
            // Makes the value count match the control's shape, which SetValues and the level code
            // rely on. Missing initial values become 0 and surplus ones are dropped.
            Control.Values.resize(std::size_t{Info.ValueChannels()} * Info.ValueItems());
            Line.Controls.push_back(Info.ControlID);
            FControls.emplace(Info.ControlID, std::move(Control));
        }
        return Line;
    };

    for (DWORD Dst = 0; Dst < Layout.Destinations.size(); ++Dst) {
        const TSimDestinationLayout& Destination = Layout.Destinations[Dst];
        // Source lines and selector items are both numbered from this base, so an item always
        // names a line created below.
        const DWORD FirstSourceID = (Dst + 1) << 16;
        TDestination Built;
        Built.Line =
            MakeLine(Destination.Line, 0xFFFF0000 + Dst, LineActive,
                     static_cast<DWORD>(Destination.Sources.size()), &Destination.Sources, FirstSourceID);
        for (DWORD Src = 0; Src < Destination.Sources.size(); ++Src)
            Built.Sources.push_back(MakeLine(Destination.Sources[Src], FirstSourceID + Src,
                                             LineActive | LineIsSource, 0, nullptr, 0));
        FDestinations.push_back(std::move(Built));
    }
}

TMixerCaps TSimMixerState::Caps() const {
    TMixerCaps Caps;
    Caps.Name = FName;
    Caps.Destinations = static_cast<DWORD>(FDestinations.size());
    return Caps;
}

MMRESULT TSimMixerState::GetDestination(DWORD Destination, TMixerLineInfo& Line) const {
    // On failure the caller's Line is left untouched; the other getters treat their output the
    // same way.
    if (Destination >= FDestinations.size()) return MIXERR_INVALLINE;
    Line = FDestinations[Destination].Line.Info;
    return MMSYSERR_NOERROR;
}

MMRESULT TSimMixerState::GetSource(DWORD Destination, DWORD Source, TMixerLineInfo& Line) const {
    if (Destination >= FDestinations.size() || Source >= FDestinations[Destination].Sources.size())
        return MIXERR_INVALLINE;
    Line = FDestinations[Destination].Sources[Source].Info;
    return MMSYSERR_NOERROR;
}

const TSimMixerState::TLine* TSimMixerState::FindLine(DWORD LineID) const {
    for (const TDestination& Dst : FDestinations) {
        if (Dst.Line.Info.LineID == LineID) return &Dst.Line;
        for (const TLine& Src : Dst.Sources)
            if (Src.Info.LineID == LineID) return &Src;
    }
    return nullptr;
}

const TSimMixerState::TDestination* TSimMixerState::FindDestination(DWORD ComponentType) const {
    for (const TDestination& Dst : FDestinations)
        if (Dst.Line.Info.ComponentType == ComponentType) return &Dst;
    return nullptr;
}

MMRESULT TSimMixerState::GetLineControls(DWORD LineID, std::vector<TMixerControlInfo>& Controls) const {
    const TLine* Line = FindLine(LineID);
    if (Line == nullptr) return MIXERR_INVALLINE;
    Controls.clear();
    // The lookup cannot fail, since the constructor enters every identifier it lists on a line
    // into FControls.
    for (DWORD ID : Line->Controls) Controls.push_back(FControls.at(ID).Info);
    return MMSYSERR_NOERROR;
}

MMRESULT TSimMixerState::GetControl(DWORD ControlID, TMixerControlInfo& Control) const {
    const auto Found = FControls.find(ControlID);
    if (Found == FControls.end()) return MIXERR_INVALCONTROL;
    Control = Found->second.Info;
    return MMSYSERR_NOERROR;
}

MMRESULT TSimMixerState::GetValues(DWORD ControlID, std::vector<DWORD>& Values) const {
    const auto Found = FControls.find(ControlID);
    if (Found == FControls.end()) return MIXERR_INVALCONTROL;
    Values = Found->second.Values;
    return MMSYSERR_NOERROR;
}

// All checks come before the first write, so a refused change leaves the old values whole.
MMRESULT TSimMixerState::SetValues(DWORD ControlID, const std::vector<DWORD>& Values) {
    const auto Found = FControls.find(ControlID);
    if (Found == FControls.end()) return MIXERR_INVALCONTROL;
    TControl& Control = Found->second;
    // Values for all channels and items must be given at once; a partial list is refused.
    if (Values.size() != Control.Values.size()) return MMSYSERR_INVALPARAM;
    const DWORD Maximum = static_cast<DWORD>(Control.Info.Maximum);
    if (std::any_of(Values.begin(), Values.end(), [Maximum](DWORD Value) { return Value > Maximum; }))
        return MIXERR_INVALVALUE;
    // Values are grouped by channel, and in each group exactly one item must be 1. With three
    // items, 0, 1, 0 passes while 0, 1, 1 and 0, 0, 0 are refused. A MIXER selector skips this
    // check and may have several items selected or none.
    if (Control.Info.ControlType == MIXERCONTROL_CONTROLTYPE_MUX) {
        const DWORD Items = Control.Info.ValueItems();
        for (std::size_t First = 0; First < Values.size(); First += Items)
            if (std::count(Values.begin() + First, Values.begin() + First + Items, 1u) != 1)
                return MIXERR_INVALVALUE;
    }
    // Rounds down to the step: with 4096, 50000 is stored as 50000 - 848 = 49152. Controls with
    // step 1 keep the value as given.
    for (std::size_t Index = 0; Index < Values.size(); ++Index)
        Control.Values[Index] = Values[Index] - Values[Index] % Control.Step;
    return MMSYSERR_NOERROR;
}

MMRESULT TSimMixerState::GetItems(DWORD ControlID, std::vector<TMixerListItem>& Items) const {
    const auto Found = FControls.find(ControlID);
    if (Found == FControls.end()) return MIXERR_INVALCONTROL;
    // The control exists but has no list, hence a different code from that of an unknown
    // identifier.
    if (Found->second.Items.empty()) return MMSYSERR_INVALPARAM;
    Items = Found->second.Items;
    return MMSYSERR_NOERROR;
}

DWORD TSimMixerState::FindControl(DWORD DestinationType, DWORD SourceType, DWORD ControlType) const {
    const TDestination* Dst = FindDestination(DestinationType);
    if (Dst == nullptr) return 0;
    const TLine* Line = SourceType == 0 ? &Dst->Line : nullptr;
    // Once Line is set, by the destination or by an earlier match, later sources are passed over.
    for (const TLine& Src : Dst->Sources)
        if (Line == nullptr && Src.Info.ComponentType == SourceType) Line = &Src;
    if (Line == nullptr) return 0;
    for (DWORD ID : Line->Controls)
        if (FControls.at(ID).Info.ControlType == ControlType) return ID;
    return 0;
}

std::map<DWORD, std::vector<DWORD>> TSimMixerState::AllValues() const {
    std::map<DWORD, std::vector<DWORD>> Result;
    for (const auto& [ID, Control] : FControls) Result.emplace(ID, Control.Values);
    return Result;
}

// Multiplies all volume controls of the line, so a line without one passes at full level.
long double TSimMixerState::LineVolume(const TLine& Line, DWORD Channel) const {
    long double Volume = 1;
    for (DWORD ID : Line.Controls) {
        const TControl& Control = FControls.at(ID);
        // Clamping the channel lets a control with a single value serve both sides: on a mono
        // line, channel 1 reads value 0.
        if (Control.Info.ControlType == MIXERCONTROL_CONTROLTYPE_VOLUME)
            Volume *= Control.Values[std::min(Channel, Control.Info.ValueChannels() - 1)] /
                      static_cast<long double>(FullScale);
    }
    return Volume;
}

bool TSimMixerState::LineMuted(const TLine& Line) const {
    return std::any_of(Line.Controls.begin(), Line.Controls.end(), [this](DWORD ID) {
        const TControl& Control = FControls.at(ID);
        // Reads the first value only, which is enough for a uniform mute.
        return Control.Info.ControlType == MIXERCONTROL_CONTROLTYPE_MUTE && Control.Values[0] != 0;
    });
}

long double TSimMixerState::LineGain(const TLine& Line, DWORD Channel) const {
    return LineMuted(Line) ? 0 : LineVolume(Line, Channel);
}

std::vector<const TSimMixerState::TLine*> TSimMixerState::FeedingSources(const TDestination& Dst) const {
    std::vector<const TLine*> Feeding;
    for (DWORD ID : Dst.Line.Controls) {
        const TControl& Control = FControls.at(ID);
        if (!IsSelector(Control.Info.ControlType)) continue;
        // Looks at the first channel's values only. Item positions are translated through
        // ItemSources, because the selector's order differs from the order of the sources.
        for (std::size_t Item = 0; Item < Control.ItemSources.size(); ++Item)
            if (Control.Values[Item] != 0) Feeding.push_back(&Dst.Sources.at(Control.ItemSources[Item]));
        // Returns even when nothing is selected, so an empty selection records nothing instead of
        // falling back to the mutes.
        return Feeding;
    }
    for (const TLine& Src : Dst.Sources)
        if (!LineMuted(Src)) Feeding.push_back(&Src);
    return Feeding;
}

// A missing speakers or recording destination leaves the matching defaults of TSimMixerLevels in
// place.
TSimMixerLevels TSimMixerState::Levels() const {
    TSimMixerLevels Levels;
    if (const TDestination* Speakers = FindDestination(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS)) {
        Levels.Output = LineGain(Speakers->Line, 0);
        for (const TLine& Src : Speakers->Sources)
            if (Src.Info.ComponentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT) {
                // With the standard values this gives 49152 / 65535 x 40960 / 65535, about 0.47.
                // Only the first wave output source counts.
                Levels.Output *= LineGain(Src, 0);
                break;
            }
    }
    if (const TDestination* Recording = FindDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN)) {
        const auto Feeding = FeedingSources(*Recording);
        // Depends on the selection alone: a line-in turned down to 0 still counts as signal, with
        // an input level of 0.
        Levels.Signal = std::any_of(Feeding.begin(), Feeding.end(), [](const TLine* Src) {
            return CarriesFixtureSignal(Src->Info.ComponentType);
        });
        for (DWORD Channel = 0; Channel < 2; ++Channel) {
            long double Sources = 0;
            // Uses LineVolume, not LineGain, because FeedingSources has already settled which
            // mutes matter. Volumes add up, so the sum can exceed 1: line-in at 40960 and
            // auxiliary at 28672 give about 1.06, and a recording volume of 57344 brings that to
            // about 0.93. With only the microphone selected the sum stays 0.
            for (const TLine* Src : Feeding)
                if (CarriesFixtureSignal(Src->Info.ComponentType)) Sources += LineVolume(*Src, Channel);
            Levels.Input[Channel] = LineGain(Recording->Line, Channel) * Sources;
        }
    }
    return Levels;
}

}  // namespace platform::sim
