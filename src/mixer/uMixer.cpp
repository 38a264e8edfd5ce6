/*
 * Takes over one mixer line for a measurement and then steers its source selection and volumes.
 * SetWaveIn and SetWaveOut turn a wave device into its mixer; SetDevice opens it, collects the
 * controls of the destination and its sources, tests their captures in one pass and then takes
 * them over. FLine is shared working state: the helpers that read controls act on the line queried
 * last. Controls are known here by the indices AddControl returns, with -1 for none. Init forgets
 * those indices and has the base class restore and close, so it must run before another mixer is
 * opened.
 */
#include "uMixer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "uGeneralFormat.h"
#include "uMixerInfo.h"

using namespace platform;

namespace {

// Picks the source that set-up selects by itself: the wave output line for speakers, a line or
// auxiliary input for recording. Any other destination type has no default, so set-up leaves
// CurrentSource at -1 there.
bool IsDefaultSource(DWORD DestinationType, DWORD ComponentType) {
    if (DestinationType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS)
        return ComponentType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    if (DestinationType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN)
        return ComponentType == MIXERLINE_COMPONENTTYPE_SRC_LINE ||
               ComponentType == MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY;
    return false;
}

}  // namespace

TMixer::TMixer(void* AOwner, TMessageCallback AOnMessage) : TMixerControls(AOwner, std::move(AOnMessage)) {
    // Named with its class because a virtual call from a constructor stops at this class in any
    // case: a derived part does not exist yet.
    TMixer::Init();
}

TMixer::~TMixer() {
    // Controls are restored and the mixer closed here, so the Init in the base destructor normally
    // finds an empty control list. An exception leaving a destructor would end the program, hence
    // the catch.
    try {
        TMixer::Init();
    } catch (...) {
    }
}

// The indices kept here point into the base class's control list, which the base Init empties.
// Both have to be dropped together, or a later SetVolume would write to whatever control gets the
// old index.
void TMixer::Init() {
    FCaps = {};
    FSelector = -1;
    FMasterVolume = -1;
    CurrentSource = -1;
    FSources.clear();
    FMasterValues.clear();
    TMixerControls::Init();
}

// Asks which mixer serves the wave device and hands it to SetDevice. When the query fails,
// SetDevice is not reached, so a mixer set up earlier stays open with its controls still captured.
bool TMixer::SetWaveIn(std::int32_t WaveInID) {
    LogName = "MixerIn";
    UINT MixerID = 0;
    LastResult = mixerGetID(static_cast<UINT>(WaveInID), &MixerID, MIXER_OBJECTF_WAVEIN);
    if (LastResult != MMSYSERR_NOERROR) {
        LogError("SetWaveIn " + std::to_string(WaveInID) + ": GetMixID: " + GetErrorText());
        return false;
    }
    return SetDevice(static_cast<std::int32_t>(MixerID), MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
}

// Takes the same route as SetWaveIn, with the playback device and the speakers as destination.
bool TMixer::SetWaveOut(std::int32_t WaveOutID) {
    LogName = "MixerOut";
    UINT MixerID = 0;
    LastResult = mixerGetID(static_cast<UINT>(WaveOutID), &MixerID, MIXER_OBJECTF_WAVEOUT);
    if (LastResult != MMSYSERR_NOERROR) {
        LogError("SetWaveOut " + std::to_string(WaveOutID) + ": GetMixID: " + GetErrorText());
        return false;
    }
    return SetDevice(static_cast<std::int32_t>(MixerID), MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
}

// Returns false at the first step that fails and does not undo the earlier ones: the mixer may
// stay open with some controls captured. The next Init, through another mixer or the destructor,
// gives them their saved values back.
bool TMixer::SetDevice(std::int32_t MixerID, DWORD DestinationType) {
    if (MixerID == DeviceIndex) return true;
    Init();
    // Recorded before the open: asking again for the same mixer does nothing,
    // also after a failed set-up.
    DeviceIndex = MixerID;
    std::string Text;
    try {
        Text = "Set device " + std::to_string(MixerID);
        HMIXER Opened = 0;
        // CALLBACK_WINDOW with this window's handle makes the mixer post its control changes here.
        // WndProc hands them to OnChange, and without them a captured control would not be
        // defended.
        LastResult = mixerOpen(&Opened, static_cast<UINT>(MixerID), Handle(), 0, CALLBACK_WINDOW);
        if (LastResult != MMSYSERR_NOERROR) {
            LogError(Text + ": Open: " + GetErrorText());
            return false;
        }
        // Stored right after the open, before anything else can fail, because Init closes the
        // mixer only while Active is set.
        DeviceHandle = Opened;
        Active = true;
        LastResult = mixerGetDevCapsA(static_cast<UINT>(MixerID), &FCaps, sizeof FCaps);
        if (LastResult != MMSYSERR_NOERROR) {
            LogError(Text + ": Caps: " + GetErrorText());
            return false;
        }
        Text += " \"" + MixerDeviceName(static_cast<UINT>(MixerID), FCaps) + "\"";
        LogInfo(Text + "...");
        Text += ": ";
        if (FCaps.cDestinations == 0) {
            LogError(Text + "Destinations not found.");
            return false;
        }

        FLine = {};
        FLine.cbStruct = sizeof FLine;
        bool Found = false;
        // The loop stops with FLine describing the destination it found, and the code below works
        // on that. With the wanted type at destination 1 of 3, destinations 0 and 1 are queried
        // and 2 is not.
        for (DWORD Destination = 0; Destination < FCaps.cDestinations && !Found; ++Destination) {
            FLine.dwDestination = Destination;
            FLine.dwSource = 0;
            LastResult = mixerGetLineInfoA(DeviceHandle, &FLine,
                                           MIXER_GETLINEINFOF_DESTINATION | MIXER_OBJECTF_HMIXER);
            if (LastResult != MMSYSERR_NOERROR) {
                LogError(Text + "DstLineInfo: Destination " + std::to_string(Destination) + ": " +
                         GetErrorText());
                return false;
            }
            Found = FLine.dwComponentType == DestinationType;
        }
        if (!Found) {
            LogError(Text + "Required destination not found.");
            return false;
        }

        // Every control is added first and tested in one pass; then they are
        // taken in the line order.
        TSetUp SetUp;
        std::vector<MIXERCONTROLDETAILS_LISTTEXTA> SelectorItems;
        FLineControls = {};
        if (FLine.cControls > 0 && !AddDestinationControls(Text, SetUp, SelectorItems)) return false;

        // Copied out because the loop below overwrites FLine with each source's own data,
        // cConnections included.
        const DWORD SourceCount = FLine.cConnections;
        // Both lists get their full length up front, so AddSourceControls can address them by
        // source number. A source without a mute keeps Index -1 in SourceMutes and is passed over
        // later.
        FSources.assign(SourceCount, TMixerSource{});
        SetUp.SourceMutes.assign(SourceCount, TTakenControl{});
        for (DWORD Source = 0; Source < SourceCount; ++Source) {
            // dwDestination still names the destination found above, so only the source number has
            // to change for the query.
            FLine.dwSource = Source;
            FLine.cbStruct = sizeof FLine;
            LastResult = mixerGetLineInfoA(static_cast<std::uintptr_t>(DeviceIndex), &FLine,
                                           MIXER_GETLINEINFOF_SOURCE | MIXER_OBJECTF_MIXER);
            if (LastResult != MMSYSERR_NOERROR) {
                LogError(Text + "SrcLineInfo " + std::to_string(Source) + ": " + GetErrorText());
                return false;
            }
            TMixerSource& Line = FSources.at(Source);
            Line = TMixerSource{};
            Line.Name = MixerName(FLine.szShortName);
            Line.Type = FLine.dwComponentType;
            // For a selector, dwParam1 of an item's list text is the ID of the line the item
            // stands for. The position of the matching text becomes the item number for SetValue:
            // a match on the third text gives SelectorItem 2.
            if (FSelector >= 0) {
                const auto Item =
                    std::find_if(SelectorItems.begin(), SelectorItems.end(),
                                 [this](const auto& Text) { return Text.dwParam1 == FLine.dwLineID; });
                if (Item != SelectorItems.end())
                    Line.SelectorItem = static_cast<std::int32_t>(Item - SelectorItems.begin());
            }
            if (FLine.cControls > 0 && !AddSourceControls(Text, Source, SetUp)) return false;
            // The first matching source is noted before the capture test so that its volume can
            // join the shared pass. Without a volume the index stays -1 and nothing is tested for
            // it.
            if (SetUp.DefaultSource == -1 && IsDefaultSource(DestinationType, FLine.dwComponentType)) {
                SetUp.DefaultSource = static_cast<std::int32_t>(Source);
                SetUp.DefaultVolume.Index = Line.Volume;
            }
        }

        // Up to here the new mixer has only been read. The test needs the complete list, and it
        // has to come before the first capture, because TestCaptures reports a control this object
        // has already captured as held.
        TestSetUpCaptures(SetUp);
        for (const TTakenControl& Taken : SetUp.Destination)
            if (!TakeDestinationControl(Text, Taken)) return false;
        // A source is muted before it may be selected in the same turn, so the unmuting in
        // SelectSource comes last for it. Sources after it are muted in their own turns. Muting
        // them in a separate loop after the selection would silence the selected source again.
        for (DWORD Source = 0; Source < SourceCount; ++Source) {
            if (!TakeSourceMute(Text, SetUp.SourceMutes.at(Source))) return false;
            // The first matching source becomes the selection; when selecting it
            // fails, a later match is tried.
            if (CurrentSource != -1 || !IsDefaultSource(DestinationType, FSources.at(Source).Type)) continue;
            // The first match already has its verdict from the shared pass. A later match has
            // none, so SetSource runs a test of its own, with its waits.
            if (static_cast<std::int32_t>(Source) == SetUp.DefaultSource)
                SelectSource(SetUp.DefaultSource, SetUp.DefaultVolume.HeldElsewhere);
            else
                SetSource(static_cast<std::int32_t>(Source));
        }
        LogInfo(Text + "Done.");
        return true;
    } catch (...) {
        LogError(Text + "Exception.");
        return false;
    }
}

// Reads the controls of the line FLine describes, so it must follow the query for that line; the
// callers skip lines with no controls. FLineControls points into FLineCtrls, which is why both are
// filled anew on each call and the pointer is taken after the resize.
bool TMixer::ReadLineControls(const std::string& Text, const std::string& Step) {
    FLineCtrls.assign(FLine.cControls, MIXERCONTROLA{});
    FLineControls = {};
    FLineControls.cbStruct = sizeof FLineControls;
    FLineControls.dwLineID = FLine.dwLineID;
    FLineControls.cControls = FLine.cControls;
    FLineControls.cbmxctrl = sizeof(MIXERCONTROLA);
    FLineControls.pamxctrl = FLineCtrls.data();
    LastResult = mixerGetLineControlsA(DeviceHandle, &FLineControls,
                                       MIXER_GETLINECONTROLSF_ALL | MIXER_OBJECTF_HMIXER);
    if (LastResult != MMSYSERR_NOERROR) {
        LogError(Text + Step + LineInfoText(FLine) + ": " + GetErrorText());
        return false;
    }
    return true;
}

// Adds the first mute, the first volume and the first selector of the destination line and passes
// over further ones of the same kind. Nothing is written to the mixer yet; the controls are noted
// in SetUp for the test and the takeover.
bool TMixer::AddDestinationControls(const std::string& Text, TSetUp& SetUp,
                                    std::vector<MIXERCONTROLDETAILS_LISTTEXTA>& SelectorItems) {
    if (!ReadLineControls(Text, "DstCtrlsAll: ")) return false;
    bool MuteTaken = false;
    // Loops over a copy, so the Control references stay good even if FLineCtrls is filled again
    // meanwhile.
    for (const MIXERCONTROLA& Control : std::vector(FLineCtrls)) {
        switch (Control.dwControlType) {
            case MIXERCONTROL_CONTROLTYPE_MUTE: {
                if (MuteTaken) break;
                MuteTaken = true;
                // One channel is enough for a mute: the single value then applies to the whole
                // line.
                const std::int32_t Mute = AddControl(Control, 1);
                if (Mute < 0) return false;
                SetUp.Destination.push_back({Mute, Control});
                break;
            }
            case MIXERCONTROL_CONTROLTYPE_VOLUME:
                if (FMasterVolume != -1) break;
                FMasterVolume = AddControl(Control, static_cast<std::int32_t>(FLine.cChannels));
                if (FMasterVolume < 0) return false;
                FMasterValues.assign(FLine.cChannels, 0.0);
                SetUp.Destination.push_back({FMasterVolume, Control});
                break;
            case MIXERCONTROL_CONTROLTYPE_MUX:
            case MIXERCONTROL_CONTROLTYPE_MIXER: {
                if (FSelector != -1) break;
                // One text per item, for a single channel. The vector must keep the mixer's order,
                // since SetDevice turns a position in it into the item number it later switches
                // on.
                SelectorItems.assign(Control.cMultipleItems, MIXERCONTROLDETAILS_LISTTEXTA{});
                MIXERCONTROLDETAILS Details{};
                Details.cbStruct = sizeof Details;
                Details.dwControlID = Control.dwControlID;
                Details.cChannels = 1;
                Details.cMultipleItems = Control.cMultipleItems;
                Details.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
                Details.paDetails = SelectorItems.data();
                LastResult = mixerGetControlDetailsA(
                    DeviceHandle, &Details, MIXER_GETCONTROLDETAILSF_LISTTEXT | MIXER_OBJECTF_HMIXER);
                if (LastResult != MMSYSERR_NOERROR) {
                    LogError(Text + "DstCtrlDetListText: " + ControlInfoText(Control) + ": " +
                             GetErrorText());
                    return false;
                }
                FSelector = AddControl(Control, static_cast<std::int32_t>(FLine.cChannels));
                if (FSelector < 0) return false;
                SetUp.Destination.push_back({FSelector, Control});
                break;
            }
        }
    }
    return true;
}

// FLine must still describe source SourceIndex. Values gets its channels only after the volume was
// added, so a source with a non-empty Values has a valid Volume index; SetVolume relies on that.
bool TMixer::AddSourceControls(const std::string& Text, DWORD SourceIndex, TSetUp& SetUp) {
    if (!ReadLineControls(Text, "SrcCtrlsAll: ")) return false;
    const DWORD Channels = FLine.cChannels;
    TMixerSource& Source = FSources.at(SourceIndex);
    bool MuteTaken = false;
    bool VolumeTaken = false;
    for (const MIXERCONTROLA& Control : std::vector(FLineCtrls)) {
        if (Control.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE && !MuteTaken) {
            MuteTaken = true;
            Source.Mute = AddControl(Control, 1);
            if (Source.Mute < 0) return false;
            SetUp.SourceMutes.at(SourceIndex) = {Source.Mute, Control};
        } else if (Control.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME && !VolumeTaken) {
            VolumeTaken = true;
            Source.Volume = AddControl(Control, static_cast<std::int32_t>(Channels));
            if (Source.Volume < 0) return false;
            Source.Values.assign(Channels, 0.0);
        }
    }
    return true;
}

// Gathers pointers to the entries of SetUp and writes the verdicts back through them, so the
// vectors in SetUp must not grow in between. Testing together saves time: three destination
// controls, four source mutes and the default volume need at most two waits, where eight separate
// tests could need sixteen.
void TMixer::TestSetUpCaptures(TSetUp& SetUp) {
    std::vector<TTakenControl*> Tested;
    for (TTakenControl& Taken : SetUp.Destination) Tested.push_back(&Taken);
    for (TTakenControl& Taken : SetUp.SourceMutes)
        if (Taken.Index >= 0) Tested.push_back(&Taken);
    if (SetUp.DefaultVolume.Index >= 0) Tested.push_back(&SetUp.DefaultVolume);
    std::vector<std::int32_t> Indices;
    for (const TTakenControl* Taken : Tested) Indices.push_back(Taken->Index);
    const std::vector<bool> Held = TestCaptures(Indices);
    for (std::size_t Position = 0; Position < Tested.size(); ++Position)
        Tested[Position]->HeldElsewhere = Held[Position];
}

// Uses the verdict of the shared pass, so no further test and no further wait happen here.
bool TMixer::CaptureTaken(const std::string& Text, const TTakenControl& Taken) {
    if (CaptureTested(Taken.Index, Taken.HeldElsewhere)) return true;
    LogError(Text + ControlInfoText(Taken.Control) + ": Can not capture control.");
    return false;
}

bool TMixer::SetTakenValue(const std::string& Text, const TTakenControl& Taken, std::uint32_t Value) {
    if (SetValue(Taken.Index, 0, 0, Value)) return true;
    LogError(Text + "Can not set value for control: " + ControlInfoText(Taken.Control) + ".");
    return false;
}

// Unmutes the destination or turns each master channel up to 65535, the top of the range, so that
// the source volume alone sets the level. A selector is just captured here; SelectSource chooses
// its item.
bool TMixer::TakeDestinationControl(const std::string& Text, const TTakenControl& Taken) {
    if (!CaptureTaken(Text, Taken)) return false;
    if (Taken.Control.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE) return SetTakenValue(Text, Taken, 0);
    if (Taken.Control.dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) return true;
    for (std::int32_t Channel = 0; Channel < static_cast<std::int32_t>(FMasterValues.size()); ++Channel) {
        if (!SetValue(FMasterVolume, Channel, 0, 65535)) {
            LogError(Text + "Can not set volume for channel " + std::to_string(Channel) +
                     " for control: " + ControlInfoText(Taken.Control) + ".");
            return false;
        }
        FMasterValues.at(Channel) = 1.0;
    }
    return true;
}

// A source without a mute counts as done, so it does not stop the set-up. Otherwise the mute is
// captured and switched on, which keeps the source silent until SelectSource picks it.
bool TMixer::TakeSourceMute(const std::string& Text, const TTakenControl& Taken) {
    if (Taken.Index < 0) return true;
    return CaptureTaken(Text, Taken) && SetTakenValue(Text, Taken, 1);
}

std::int32_t TMixer::GetSourceCount() const { return static_cast<std::int32_t>(FSources.size()); }

std::string TMixer::GetSourceName(std::int32_t Index) const {
    if (Index < 0 || Index >= GetSourceCount()) return "";
    return FSources[Index].Name;
}

void TMixer::SetSource(std::int32_t Index) { SelectSource(Index, std::nullopt); }

// Moves the selection in a fixed order: test the new volume, give back and mute the old source,
// then open the new one and capture its volume. The test comes first so that a volume held
// elsewhere ends the call before anything of the old source changes. An empty VolumeHeld means the
// test still has to run.
void TMixer::SelectSource(std::int32_t Index, std::optional<bool> VolumeHeld) {
    if (Index == CurrentSource) return;
    std::string Text = "Set source " + std::to_string(Index);
    try {
        if (Index < 0 || Index >= GetSourceCount()) {
            LogError(Text + ": Source index is out of range.");
            return;
        }
        // A copy rather than a reference, because the capture test pumps messages and a handler
        // may rebuild FSources meanwhile.
        const TMixerSource New = FSources[Index];
        Text += " \"" + New.Name + "\"";
        // Somebody else defends the new source's volume: leave things as they are.
        if (New.Volume >= 0 && !VolumeHeld) VolumeHeld = IsCaptured(New.Volume);
        if (New.Volume >= 0 && *VolumeHeld) return;
        if (CheckSourceIndex("")) {
            const TMixerSource Old = FSources[CurrentSource];
            // The old volume returns to its saved value and is no longer defended. The old mute
            // stays captured and is switched on, so that source remains silent.
            if (Old.Volume >= 0 && !LeaveControl(Old.Volume)) {
                LogError(Text + ": Can not leave source Volume \"" + Old.Name + "\".");
                return;
            }
            if (Old.Mute >= 0 && !SetValue(Old.Mute, 0, 0, 1)) {
                LogError(Text + ": Can not set source Mute \"" + Old.Name + "\".");
                return;
            }
        }
        CurrentSource = Index;
        // With a selector, the source is chosen by switching on its item; without one, by taking
        // its mute off.
        if (FSelector >= 0) {
            if (New.SelectorItem < 0) {
                LogError(Text + ": Exception.");
                return;
            }
            if (!SetValue(FSelector, 0, New.SelectorItem, 1)) {
                LogError(Text + ": Can not set lines Selector.");
                return;
            }
        } else if (New.Mute >= 0 && !SetValue(New.Mute, 0, 0, 0)) {
            LogError(Text + ": Can not set line Mute.");
            return;
        }
        // The capture keeps what the volume holds after its test, its second
        // pattern, until a volume is set.
        if (New.Volume >= 0 && !(ReadCurrent(New.Volume) && CaptureTested(New.Volume, false))) {
            LogError(Text + ": Can not capture Volume.");
            return;
        }
        LogInfo(Text + ".");
    } catch (...) {
        LogError(Text + ": Exception.");
    }
}

// Drives the selected source's volume if it has this channel, otherwise the master volume. The
// scale runs from 0 to 65535: 0.5 gives 32767.5, which nearbyint takes to 32768 in the default
// rounding mode. The value is remembered only after the mixer accepted it.
void TMixer::SetVolume(std::int32_t Channel, double Value) {
    // Written as a negation so that NaN, which fails every comparison, also becomes 0 and is not
    // converted to an integer.
    if (!(Value >= 0)) Value = 0;
    if (Value > 1) Value = 1;
    const auto Raw = static_cast<std::uint32_t>(std::nearbyint(Value * 65535));
    const std::string Text =
        "Set volume: Channel: " + std::to_string(Channel) + ",  Value: " + FloatToGeneral(Value, 15);
    try {
        if (CheckChannelIndex(Channel, "")) {
            // SetValue calls the change handler, which may select another source. Keeping the
            // index makes sure the value is stored for the source that was written.
            const std::int32_t Source = CurrentSource;
            if (SetValue(FSources[Source].Volume, Channel, 0, Raw)) {
                FSources.at(Source).Values.at(Channel) = Value;
                LogInfo(Text + ".");
            } else {
                LogError(Text + ": Can not set value for source channel.");
            }
        } else if (FMasterVolume >= 0 && Channel < static_cast<std::int32_t>(FMasterValues.size())) {
            if (SetValue(FMasterVolume, Channel, 0, Raw)) {
                FMasterValues.at(Channel) = Value;
                LogInfo(Text + ".");
            } else {
                LogError(Text + ": Can not set value for master channel.");
            }
        } else {
            LogError(Text + ": Volume control not found.");
        }
    } catch (...) {
        LogError(Text + ": Exception.");
    }
}

// Falls back to the master volume as SetVolume does, but checks for a negative channel itself,
// since it indexes the vector directly. Reads the remembered value and does not ask the mixer.
double TMixer::GetVolume(std::int32_t Channel) const {
    if (CheckChannelIndex(Channel, "")) return FSources[CurrentSource].Values[Channel];
    if (FMasterVolume >= 0 && Channel >= 0 && Channel < static_cast<std::int32_t>(FMasterValues.size()))
        return FMasterValues[Channel];
    LogError("GetVolume: Volume control not found.");
    return 0;
}

std::int32_t TMixer::GetChannelCount() const {
    if (CheckSourceIndex("")) return static_cast<std::int32_t>(FSources[CurrentSource].Values.size());
    if (FMasterVolume >= 0) return static_cast<std::int32_t>(FMasterValues.size());
    return 0;
}

// An empty Caller makes the check silent. The volume methods use it that way because having no
// source selected is normal for them and leads to the master volume.
bool TMixer::CheckSourceIndex(const std::string& Caller) const {
    if (CurrentSource >= 0 && CurrentSource < GetSourceCount()) return true;
    if (!Caller.empty()) LogError(Caller + ": Current source index is out of range.");
    return false;
}

// Values is empty for a source without a volume control, so every channel fails here and the
// caller moves on to the master volume.
bool TMixer::CheckChannelIndex(std::int32_t Channel, const std::string& Caller) const {
    if (!CheckSourceIndex(Caller)) return false;
    if (Channel >= 0 && Channel < static_cast<std::int32_t>(FSources[CurrentSource].Values.size()))
        return true;
    if (!Caller.empty()) LogError(Caller + ": Channel index is out of range.");
    return false;
}
