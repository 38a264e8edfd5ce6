/*
 * Turns the active simple elements of an ALSA mixer into lines and controls numbered in the style
 * of the Windows mixer API. BuildLayout gathers the elements and passes one TBuilder first to
 * BuildSpeakers, then to BuildRecording; the builder holds the growing layout and gives out the
 * identifiers. Control identifiers run on across both destinations, so the order of these calls
 * decides the numbers. A destination has to be set up before controls are added to it, because Add
 * files a control under the identifier of its line. An element with both playback and capture
 * parts can appear under both destinations.
 */
#include "uAlsaMixerLayout.h"

#include <algorithm>
#include <cstring>

namespace platform::alsa {

namespace {

constexpr DWORD LineActive = 0x00000001;  // MIXERLINE_LINEF_ACTIVE
constexpr DWORD LineSource = 0x80000000;  // MIXERLINE_LINEF_SOURCE

// Index 0 adds nothing, while a second "Mic" element with index 1 becomes "Mic 1". The exact
// comparisons with "Master" and "Capture" further down rely on this to find the element with index
// 0.
std::string ElementName(snd_mixer_elem_t* Element) {
    std::string Name = snd_mixer_selem_get_name(Element);
    if (const unsigned Index = snd_mixer_selem_get_index(Element)) Name += " " + std::to_string(Index);
    return Name;
}

bool StartsWith(const std::string& Text, const char* Prefix) { return Text.rfind(Prefix, 0) == 0; }

// Playback elements between the mixer and the jacks: muting one of them as a
// source would silence the output the meter drives.
bool OnOutputPath(const std::string& Name) {
    static const char* const Prefixes[] = {
        "Master", "Headphone", "Speaker",  "Bass Speaker", "Surround",        "Center",   "LFE",
        "Side",   "IEC958",    "Line Out", "Mono Out",     "Desktop Speaker", "Auto-Mute"};
    // These names are compared whole because "Front" as a prefix would also catch inputs such as
    // "Front Mic", which has to remain a source.
    if (Name == "Front" || Name == "Mono" || StartsWith(Name, "Front Playback")) return true;
    return std::any_of(std::begin(Prefixes), std::end(Prefixes),
                       [&Name](const char* Prefix) { return StartsWith(Name, Prefix); });
}

bool Contains(const std::string& Text, const char* Part) { return Text.find(Part) != std::string::npos; }

// Collects the layout piece by piece. Destinations sit in a fixed array and controls in a map, so
// references to them survive later additions; source lines sit in vectors and do not have that
// guarantee.
class TBuilder {
  public:
    TBuilder(TVolumeLaw AUnscaledLaw, const std::string& ATargetName)
        : UnscaledLaw(AUnscaledLaw), TargetName(ATargetName) {}

    TAlsaLayout Layout;

    TMixerLineInfo& Destination(DWORD Index, const char* Name, const char* ShortName, DWORD ComponentType,
                                DWORD TargetType, DWORD Channels) {
        TMixerLineInfo& Line = Layout.Destinations[Index];
        Line.Name = Name;
        Line.ShortName = ShortName;
        Line.LineID = DestinationLineID(Index);
        Line.Line = LineActive;
        Line.ComponentType = ComponentType;
        Line.Channels = Channels;
        Line.TargetType = TargetType;
        Line.TargetName = TargetName;
        // Indexing the map creates an empty list, so a line that never gets a control still has an
        // entry to look up.
        Layout.LineControls[Line.LineID];
        return Line;
    }

    // The returned reference points into a vector and may dangle after the next Source call for
    // the same destination. Add the controls of one source line and read its identifier before
    // creating the next.
    TMixerLineInfo& Source(DWORD DestinationIndex, snd_mixer_elem_t* Element, DWORD Channels) {
        auto& Sources = Layout.Sources[DestinationIndex];
        TMixerLineInfo Line;
        Line.Name = ElementName(Element);
        Line.ShortName = Line.Name;
        // The size before the insertion is the position the line is about to take, which ties
        // identifier and position together. The second recording source gets position 1 and
        // identifier (1 << 16) + 1 = 0x10001.
        Line.LineID = SourceLineID(DestinationIndex, static_cast<DWORD>(Sources.size()));
        Line.Line = LineActive | LineSource;
        Line.ComponentType = SourceComponentType(Line.Name);
        Line.Channels = Channels;
        Line.TargetName = TargetName;
        Layout.LineControls[Line.LineID];
        // The line itself is pushed just below, hence the + 1.
        Layout.Destinations[DestinationIndex].Connections = static_cast<DWORD>(Sources.size() + 1);
        Sources.push_back(std::move(Line));
        return Sources.back();
    }

    // Stores a control and links it to its line in both directions: the identifier goes into the
    // line's list, and the line's count follows the length of that list. Identifiers are the map
    // size plus one, so they start at 1 and stay unique as long as no control is removed.
    // BuildRecording keeps the returned reference to its selector while further controls are
    // added, which a std::map permits.
    TAlsaControl& Add(TMixerLineInfo& Line, TElementPart Part, snd_mixer_elem_t* Element, DWORD Type,
                      const std::string& Name, const char* ShortName) {
        TAlsaControl Control;
        Control.Part = Part;
        Control.Element = Element;
        Control.Info.Name = Name;
        Control.Info.ShortName = ShortName;
        Control.Info.ControlID = static_cast<DWORD>(Layout.Controls.size() + 1);
        Control.Info.ControlType = Type;
        Control.Info.Channels = Line.Channels;
        Control.Info.Minimum = 0;
        Control.Info.Maximum = Type == MIXERCONTROL_CONTROLTYPE_VOLUME ? FullLevel : 1;
        // A switch or selector has one value for the whole line, and so has a mono volume. A
        // stereo volume leaves here without the flag and gets it in AddVolume when its channels
        // are joined.
        if (Type != MIXERCONTROL_CONTROLTYPE_VOLUME || Line.Channels == 1)
            Control.Info.Control |= MIXERCONTROL_CONTROLF_UNIFORM;
        Layout.LineControls[Line.LineID].push_back(Control.Info.ControlID);
        Line.Controls = static_cast<DWORD>(Layout.LineControls[Line.LineID].size());
        auto& Stored = Layout.Controls[Control.Info.ControlID] = std::move(Control);
        return Stored;
    }

    void AddVolume(TMixerLineInfo& Line, snd_mixer_elem_t* Element, bool Playback, const std::string& Name) {
        const TElementPart Part = Playback ? TElementPart::PlaybackVolume : TElementPart::CaptureVolume;
        TAlsaControl& Control = Add(Line, Part, Element, MIXERCONTROL_CONTROLTYPE_VOLUME, Name, "Volume");
        const bool Joined = Playback ? snd_mixer_selem_has_playback_volume_joined(Element)
                                     : snd_mixer_selem_has_capture_volume_joined(Element);
        if (Joined) Control.Info.Control |= MIXERCONTROL_CONTROLF_UNIFORM;
        Control.Scale = ScaleOf(Element, Playback);
        // Steps counts the intervals between raw values, not the values: a range of 0 to 87 gives
        // 87.
        Control.Info.Steps = static_cast<DWORD>(Control.Scale.Max - Control.Scale.Min);
    }

    void AddMute(TMixerLineInfo& Line, snd_mixer_elem_t* Element, bool Playback, const std::string& Name) {
        const TElementPart Part = Playback ? TElementPart::PlaybackSwitch : TElementPart::CaptureSwitch;
        Add(Line, Part, Element, MIXERCONTROL_CONTROLTYPE_MUTE, Name, "Mute");
    }

    // The selector starts without items. They follow through AddItem as the source lines are
    // created, because an item carries the identifier of its line.
    TAlsaControl& AddSelector(TMixerLineInfo& Line, TElementPart Part, snd_mixer_elem_t* Element,
                              const std::string& Name) {
        TAlsaControl& Control = Add(Line, Part, Element, MIXERCONTROL_CONTROLTYPE_MUX, Name, "Source");
        Control.Info.Control |= MIXERCONTROL_CONTROLF_MULTIPLE;
        return Control;
    }

    static void AddItem(TAlsaControl& Selector, const std::string& Name, DWORD SourceLine) {
        Selector.Items.push_back({SourceLine, 0, Name});
        Selector.Info.MultipleItems = static_cast<DWORD>(Selector.Items.size());
    }

  private:
    // Reads the raw range and tries to build a table with one dB value per raw step, where the
    // entry for Raw is at Raw - Min. If the table cannot be completed, the scale keeps the raw
    // range and UnscaledLaw with an empty table, so Law tells whether Db may be used.
    TVolumeScale ScaleOf(snd_mixer_elem_t* Element, bool Playback) const {
        TVolumeScale Scale;
        if (Playback)
            snd_mixer_selem_get_playback_volume_range(Element, &Scale.Min, &Scale.Max);
        else
            snd_mixer_selem_get_capture_volume_range(Element, &Scale.Min, &Scale.Max);
        Scale.Law = UnscaledLaw;
        long DbMin = 0, DbMax = 0;
        const int HasDb = Playback ? snd_mixer_selem_get_playback_dB_range(Element, &DbMin, &DbMax)
                                   : snd_mixer_selem_get_capture_dB_range(Element, &DbMin, &DbMax);
        const long Span = Scale.Max - Scale.Min;
        // A span of zero offers nothing to scale, and the upper limit keeps the table at 65537
        // entries or fewer, since each raw step costs an ALSA call and a stored value.
        if (HasDb < 0 || DbMax <= DbMin || Span <= 0 || Span > 65536) return Scale;
        std::vector<long> Db;
        for (long Raw = Scale.Min; Raw <= Scale.Max; ++Raw) {
            long Value = 0;
            const int Asked = Playback ? snd_mixer_selem_ask_playback_vol_dB(Element, Raw, &Value)
                                       : snd_mixer_selem_ask_capture_vol_dB(Element, Raw, &Value);
            // The values gathered so far live in a local vector, so giving up halfway leaves no
            // partial table in Scale.
            if (Asked < 0) return Scale;
            // Keeps the table from ever falling, so that a search by level has an ordered
            // sequence. Readings of -600, -650, -300 are stored as -600, -600, -300.
            Db.push_back(Db.empty() ? Value : std::max(Value, Db.back()));
        }
        Scale.Law = TVolumeLaw::Decibel;
        Scale.Db = std::move(Db);
        return Scale;
    }

    const TVolumeLaw UnscaledLaw;
    const std::string TargetName;
};

// Lines are treated as mono or stereo: an element with a front right channel counts as 2 even if
// it has surround channels as well, and a null element counts as 1.
DWORD PlaybackChannels(snd_mixer_elem_t* Element) {
    return Element && snd_mixer_selem_has_playback_channel(Element, SND_MIXER_SCHN_FRONT_RIGHT) ? 2 : 1;
}

DWORD CaptureChannels(snd_mixer_elem_t* Element) {
    return Element && snd_mixer_selem_has_capture_channel(Element, SND_MIXER_SCHN_FRONT_RIGHT) ? 2 : 1;
}

void BuildSpeakers(TBuilder& Builder, const std::vector<snd_mixer_elem_t*>& Elements) {
    snd_mixer_elem_t* Master = nullptr;
    for (snd_mixer_elem_t* Element : Elements)
        if (snd_mixer_selem_has_playback_volume(Element) && ElementName(Element) == "Master")
            Master = Element;
    // Without a "Master" volume the first playback volume in mixer order takes its place; the test
    // of Master ends the choice after that one. Output path names are not excluded here, so
    // "Headphone" can become the master.
    for (snd_mixer_elem_t* Element : Elements)
        if (!Master && snd_mixer_selem_has_playback_volume(Element)) Master = Element;

    TMixerLineInfo& Speakers =
        Builder.Destination(SpeakersDestination, "Speakers", "Speakers", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                            MIXERLINE_TARGETTYPE_WAVEOUT, Master ? PlaybackChannels(Master) : 2);
    if (Master) {
        const std::string Name = ElementName(Master);
        Builder.AddVolume(Speakers, Master, true, Name + " Volume");
        if (snd_mixer_selem_has_playback_switch(Master))
            Builder.AddMute(Speakers, Master, true, Name + " Mute");
    }
    for (snd_mixer_elem_t* Element : Elements) {
        // The master is left out by pointer, not by name, because the fallback may be called "PCM"
        // or the like and would otherwise be listed again as a source of itself.
        if (Element == Master || snd_mixer_selem_is_enumerated(Element)) continue;
        const bool HasVolume = snd_mixer_selem_has_playback_volume(Element);
        const bool HasSwitch = snd_mixer_selem_has_playback_switch(Element);
        const std::string Name = ElementName(Element);
        if ((!HasVolume && !HasSwitch) || OnOutputPath(Name)) continue;
        TMixerLineInfo& Line = Builder.Source(SpeakersDestination, Element, PlaybackChannels(Element));
        if (HasVolume) Builder.AddVolume(Line, Element, true, Name + " Volume");
        if (HasSwitch) Builder.AddMute(Line, Element, true, Name + " Mute");
    }
}

// Names the controls so that "Capture" occurs once: "Mic" gives "Mic Capture Volume", while the
// element "Capture" gives "Capture Volume".
void AddCaptureControls(TBuilder& Builder, TMixerLineInfo& Line, snd_mixer_elem_t* Element) {
    const std::string Name = ElementName(Element);
    const std::string Prefix = Contains(Name, "Capture") ? Name : Name + " Capture";
    if (snd_mixer_selem_has_capture_volume(Element))
        Builder.AddVolume(Line, Element, false, Prefix + " Volume");
    // An exclusive switch picks one element out of a group, and setting it clears the others.
    // Offering it as a mute would change the selected source, so it gets no mute control.
    if (snd_mixer_selem_has_capture_switch(Element) && !snd_mixer_selem_has_capture_switch_exclusive(Element))
        Builder.AddMute(Line, Element, false, Prefix + " Mute");
}

void BuildRecording(TBuilder& Builder, const std::vector<snd_mixer_elem_t*>& Elements) {
    snd_mixer_elem_t* Capture = nullptr;
    snd_mixer_elem_t* Enumeration = nullptr;
    std::vector<snd_mixer_elem_t*> Group;
    for (snd_mixer_elem_t* Element : Elements) {
        const std::string Name = ElementName(Element);
        // The order of the branches matters. "Capture" is taken out first, so it feeds the
        // destination and never joins the group, even with an exclusive switch. The first
        // exclusive element found then fixes which capture group is collected; elements of another
        // group do not join it.
        if (Name == "Capture" &&
            (snd_mixer_selem_has_capture_volume(Element) || snd_mixer_selem_has_capture_switch(Element)))
            Capture = Element;
        else if (snd_mixer_selem_has_capture_switch_exclusive(Element) &&
                 (Group.empty() ||
                  snd_mixer_selem_get_capture_group(Element) == snd_mixer_selem_get_capture_group(Group[0])))
            Group.push_back(Element);
        else if (!Enumeration && snd_mixer_selem_is_enumerated(Element) &&
                 (snd_mixer_selem_is_enum_capture(Element) || Contains(Name, "Input Source") ||
                  Contains(Name, "Capture Source")))
            Enumeration = Element;
    }

    TMixerLineInfo& Recording = Builder.Destination(
        RecordingDestination, "Recording Control", "Recording", MIXERLINE_COMPONENTTYPE_DST_WAVEIN,
        MIXERLINE_TARGETTYPE_WAVEIN, Capture ? CaptureChannels(Capture) : 2);
    if (Capture) AddCaptureControls(Builder, Recording, Capture);

    TAlsaControl* Selector = nullptr;
    // A line gets at most one selector, and exclusive switches take precedence over an
    // enumeration. Selector stays null when neither exists; the uses below are reached just when a
    // group or an enumeration was found.
    if (!Group.empty())
        Selector = &Builder.AddSelector(Recording, TElementPart::CaptureGroup, nullptr, "Capture Source");
    else if (Enumeration)
        Selector =
            &Builder.AddSelector(Recording, TElementPart::CaptureEnum, Enumeration, ElementName(Enumeration));

    // The items of an enumeration first, each with the capture controls of
    // the element of its name when there is one; then every other capture
    // element.
    std::vector<snd_mixer_elem_t*> Used{Capture, Enumeration};
    // Used may start with null entries, which do no harm because Elements contains no null
    // pointers.
    if (Enumeration) {
        const int Count = snd_mixer_selem_get_enum_items(Enumeration);
        for (int Item = 0; Item < Count; ++Item) {
            // The buffer is zeroed and its last byte is kept out of the call, so the name is
            // terminated even if it is cut short or the call fails.
            char ItemName[64] = {};
            snd_mixer_selem_get_enum_item_name(Enumeration, Item, sizeof ItemName - 1, ItemName);
            snd_mixer_elem_t* Match = nullptr;
            // An element already in Used is passed over. If two items share a name, the first one
            // takes the element's capture controls and the second becomes a line without controls.
            for (snd_mixer_elem_t* Element : Elements)
                if (ElementName(Element) == ItemName &&
                    std::find(Used.begin(), Used.end(), Element) == Used.end() &&
                    (snd_mixer_selem_has_capture_volume(Element) ||
                     snd_mixer_selem_has_capture_switch(Element)))
                    Match = Element;
            TMixerLineInfo& Source = Builder.Source(RecordingDestination, Match ? Match : Enumeration,
                                                    Match ? CaptureChannels(Match) : Recording.Channels);
            // Source derived name and type from the element it was given, which is the enumeration
            // itself when nothing matched. Both are therefore set again from the item, so that an
            // item "Mic" is typed as a microphone.
            Source.Name = Source.ShortName = ItemName;
            Source.ComponentType = SourceComponentType(ItemName);
            if (Match) {
                AddCaptureControls(Builder, Source, Match);
                Used.push_back(Match);
            }
            TBuilder::AddItem(*Selector, ItemName, Source.LineID);
        }
    }
    // Picks up what the enumeration did not claim. Members of the exclusive group also become
    // selector items here, with their element recorded in Group; other elements with a capture
    // volume or switch become plain sources.
    for (snd_mixer_elem_t* Element : Elements) {
        if (std::find(Used.begin(), Used.end(), Element) != Used.end() ||
            snd_mixer_selem_is_enumerated(Element))
            continue;
        const bool InGroup = std::find(Group.begin(), Group.end(), Element) != Group.end();
        if (!InGroup && !snd_mixer_selem_has_capture_volume(Element) &&
            !snd_mixer_selem_has_capture_switch(Element))
            continue;
        TMixerLineInfo& Source = Builder.Source(RecordingDestination, Element, CaptureChannels(Element));
        AddCaptureControls(Builder, Source, Element);
        if (InGroup) {
            TBuilder::AddItem(*Selector, ElementName(Element), Source.LineID);
            Selector->Group.push_back(Element);
        }
    }
}

}  // namespace

// Rules are tried from top to bottom as case-sensitive substrings, and the first hit wins.
// "Digital Mic" is a microphone because "Mic" comes before "Digital", and "Headphone" does not
// match "Phone".
DWORD SourceComponentType(const std::string& Name) {
    struct TRule {
        const char* Part;
        DWORD Type;
    };
    static const TRule Rules[] = {
        {"PCM", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT},
        {"Wave", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT},
        {"Line", MIXERLINE_COMPONENTTYPE_SRC_LINE},
        {"CD", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC},
        {"Mic", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE},
        {"Synth", MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER},
        {"MIDI", MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER},
        {"Aux", MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY},
        {"Phone", MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE},
        {"Beep", MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER},
        {"PC Speaker", MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER},
        {"IEC958", MIXERLINE_COMPONENTTYPE_SRC_DIGITAL},
        {"Digital", MIXERLINE_COMPONENTTYPE_SRC_DIGITAL},
        {"Video", MIXERLINE_COMPONENTTYPE_SRC_ANALOG},
    };
    for (const TRule& Rule : Rules)
        if (Contains(Name, Rule.Part)) return Rule.Type;
    return MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
}

// The controls keep raw element pointers that belong to Mixer, so the layout must not be used
// after the mixer is closed or an element has been removed; build a new one then.
TAlsaLayout BuildLayout(snd_mixer_t* Mixer, TVolumeLaw UnscaledLaw, const std::string& TargetName) {
    std::vector<snd_mixer_elem_t*> Elements;
    if (Mixer)
        for (snd_mixer_elem_t* Element = snd_mixer_first_elem(Mixer); Element;
             Element = snd_mixer_elem_next(Element))
            if (snd_mixer_selem_is_active(Element)) Elements.push_back(Element);
    TBuilder Builder(UnscaledLaw, TargetName);
    BuildSpeakers(Builder, Elements);
    BuildRecording(Builder, Elements);
    // A member of a local object is not moved implicitly on return, so without std::move the maps
    // and vectors would be copied.
    return std::move(Builder.Layout);
}

}  // namespace platform::alsa
