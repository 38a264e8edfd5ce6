/*
 * Moves control state between ALSA mixer elements and the meter's values. ReadRaw fetches the raw
 * state and ToLevels turns it into values; in the other direction ToRaw checks and converts
 * values, and WriteRaw applies the result. Both conversions of a volume go through the control's
 * TLevelMemory, which must be the same object each time, or the rounding between levels and steps
 * shows up in what is read back. ToRaw also needs the current raw state in Raw, as an enumeration
 * takes its channel count from there.
 */
#include "uAlsaControlValues.h"

#include <algorithm>

namespace platform::alsa {

namespace {

// Tells two channels apart: 0 is front left, and each higher index is front right.
snd_mixer_selem_channel_id_t ChannelId(std::size_t Channel) {
    return Channel == 0 ? SND_MIXER_SCHN_FRONT_LEFT : SND_MIXER_SCHN_FRONT_RIGHT;
}

// True also for an empty or one-element state, so WriteRaw rules out the empty one before it uses
// Raw[0].
bool AllEqual(const TRawValues& Raw) {
    return std::adjacent_find(Raw.begin(), Raw.end(), std::not_equal_to<>()) == Raw.end();
}

bool Uniform(const TAlsaControl& Control) { return Control.Info.Control & MIXERCONTROL_CONTROLF_UNIFORM; }

// Bound on the levels remembered per channel, so that a control that keeps moving cannot grow the
// map without end.
constexpr std::size_t SeenLimit = 256;

}  // namespace

// Loops over channels stop at the first error, but the value of the failed call is still pushed as
// 0. After a negative result Raw is therefore not a usable state, whatever its size.
int ReadRaw(const TAlsaControl& Control, TRawValues& Raw) {
    snd_mixer_elem_t* const Element = Control.Element;
    Raw.clear();
    int Error = 0;
    switch (Control.Part) {
        case TElementPart::PlaybackVolume:
        case TElementPart::CaptureVolume:
            for (std::size_t c = 0; c < Control.Info.Channels && Error >= 0; ++c) {
                long Value = 0;
                Error = Control.Part == TElementPart::PlaybackVolume
                            ? snd_mixer_selem_get_playback_volume(Element, ChannelId(c), &Value)
                            : snd_mixer_selem_get_capture_volume(Element, ChannelId(c), &Value);
                Raw.push_back(Value);
            }
            break;
        case TElementPart::PlaybackSwitch:
        case TElementPart::CaptureSwitch:
            for (std::size_t c = 0; c < Control.Info.Channels && Error >= 0; ++c) {
                int Value = 0;
                Error = Control.Part == TElementPart::PlaybackSwitch
                            ? snd_mixer_selem_get_playback_switch(Element, ChannelId(c), &Value)
                            : snd_mixer_selem_get_capture_switch(Element, ChannelId(c), &Value);
                Raw.push_back(Value);
            }
            break;
        case TElementPart::CaptureEnum: {
            unsigned Item = 0;
            Error = snd_mixer_selem_get_enum_item(Element, ChannelId(0), &Item);
            Raw.push_back(Item);
            // A failure on the second channel is no error: the element then has one enumerated
            // channel, and Raw keeps one entry, which later tells ToRaw how many to write.
            if (Error >= 0 && snd_mixer_selem_get_enum_item(Element, ChannelId(1), &Item) >= 0)
                Raw.push_back(Item);
            break;
        }
        case TElementPart::CaptureGroup:
            // Pushes an entry for each member, even after an error, so that index i in Raw always
            // belongs to Control.Group[i]. With the second of three members on, Raw is {0, 1, 0}.
            for (snd_mixer_elem_t* Member : Control.Group) {
                int Value = 0;
                if (Error >= 0) Error = snd_mixer_selem_get_capture_switch(Member, ChannelId(0), &Value);
                Raw.push_back(Value);
            }
            break;
    }
    return Error < 0 ? Error : 0;
}

// Equal values go out in one call for all channels: {40, 40} is a single write, while {40, 55}
// takes one call per channel and stops at the first failure. An empty state writes nothing and
// counts as success.
int WriteRaw(const TAlsaControl& Control, const TRawValues& Raw) {
    snd_mixer_elem_t* const Element = Control.Element;
    if (Raw.empty()) return 0;
    int Error = 0;
    switch (Control.Part) {
        case TElementPart::PlaybackVolume:
            if (AllEqual(Raw)) return snd_mixer_selem_set_playback_volume_all(Element, Raw[0]);
            for (std::size_t c = 0; c < Raw.size() && Error >= 0; ++c)
                Error = snd_mixer_selem_set_playback_volume(Element, ChannelId(c), Raw[c]);
            break;
        case TElementPart::CaptureVolume:
            if (AllEqual(Raw)) return snd_mixer_selem_set_capture_volume_all(Element, Raw[0]);
            for (std::size_t c = 0; c < Raw.size() && Error >= 0; ++c)
                Error = snd_mixer_selem_set_capture_volume(Element, ChannelId(c), Raw[c]);
            break;
        case TElementPart::PlaybackSwitch:
            if (AllEqual(Raw))
                return snd_mixer_selem_set_playback_switch_all(Element, static_cast<int>(Raw[0]));
            for (std::size_t c = 0; c < Raw.size() && Error >= 0; ++c)
                Error = snd_mixer_selem_set_playback_switch(Element, ChannelId(c), static_cast<int>(Raw[c]));
            break;
        case TElementPart::CaptureSwitch:
            if (AllEqual(Raw))
                return snd_mixer_selem_set_capture_switch_all(Element, static_cast<int>(Raw[0]));
            for (std::size_t c = 0; c < Raw.size() && Error >= 0; ++c)
                Error = snd_mixer_selem_set_capture_switch(Element, ChannelId(c), static_cast<int>(Raw[c]));
            break;
        case TElementPart::CaptureEnum:
            for (std::size_t c = 0; c < Raw.size() && Error >= 0; ++c)
                Error = snd_mixer_selem_set_enum_item(Element, ChannelId(c), static_cast<unsigned>(Raw[c]));
            break;
        case TElementPart::CaptureGroup:
            // Switching one member on switches the others of the group off.
            for (std::size_t i = 0; i < Raw.size() && i < Control.Group.size() && Error >= 0; ++i)
                if (Raw[i]) Error = snd_mixer_selem_set_capture_switch_all(Control.Group[i], 1);
            break;
    }
    return Error < 0 ? Error : 0;
}

// Grows the list on demand; a new channel starts with nothing written and nothing seen. The
// reference holds only until a call with a higher channel resizes the vector.
TLevelMemory::TChannel& TLevelMemory::At(std::size_t Channel) {
    if (FChannels.size() <= Channel) FChannels.resize(Channel + 1);
    return FChannels[Channel];
}

// While the element still holds the step last written, the written level comes back unchanged. If
// a write of 30000 chose step 14, a read of 14 returns 30000, but a read of 15 is converted by
// LevelOfRaw and remembered in Seen.
std::uint32_t TLevelMemory::Level(std::size_t Channel, const TVolumeScale& Scale, long Raw) {
    TChannel& Memory = At(Channel);
    if (Memory.Written && Memory.WrittenRaw == Raw) return Memory.WrittenLevel;
    const std::uint32_t Level = LevelOfRaw(Scale, Raw);
    // Forgetting costs only precision: Raw then falls back to RawOfLevel for these levels.
    if (Memory.Seen.size() >= SeenLimit) Memory.Seen.clear();
    Memory.Seen[Level] = Raw;
    return Level;
}

// A level seen earlier goes back to the step it was read from: if step 9 was read as 20000,
// writing 20000 gives 9 again, even where RawOfLevel would round to another step. The pair is
// noted before the caller writes the element; Level uses it only when the element reads that very
// step.
long TLevelMemory::Raw(std::size_t Channel, const TVolumeScale& Scale, std::uint32_t Level) {
    TChannel& Memory = At(Channel);
    const auto Seen = Memory.Seen.find(Level);
    const long Raw = Seen != Memory.Seen.end() ? Seen->second : RawOfLevel(Scale, Level);
    Memory.Written = true;
    Memory.WrittenLevel = Level;
    Memory.WrittenRaw = Raw;
    return Raw;
}

std::vector<DWORD> ToLevels(const TAlsaControl& Control, const TRawValues& Raw, TLevelMemory& Memory) {
    std::vector<DWORD> Values;
    switch (Control.Info.ControlType) {
        case MIXERCONTROL_CONTROLTYPE_VOLUME:
            for (std::size_t c = 0; c < Control.Info.ValueChannels() && c < Raw.size(); ++c)
                Values.push_back(Memory.Level(c, Control.Scale, Raw[c]));
            break;
        case MIXERCONTROL_CONTROLTYPE_MUTE:
            // The switch is 1 for sound on, so mute is its inverse. Channel 0 decides for the
            // line: {0, 1} reads as muted, {1, 0} as not muted.
            Values.push_back(!Raw.empty() && Raw[0] == 0 ? 1 : 0);
            break;
        case MIXERCONTROL_CONTROLTYPE_MUX:
            // Gives one flag per item. An enumeration holds an index, so item 2 of 4 becomes {0,
            // 0, 1, 0}; a group already holds one switch per item.
            for (std::size_t i = 0; i < Control.Items.size(); ++i)
                if (Control.Part == TElementPart::CaptureEnum)
                    Values.push_back(!Raw.empty() && Raw[0] == static_cast<long>(i) ? 1 : 0);
                else
                    Values.push_back(i < Raw.size() && Raw[i] ? 1 : 0);
            break;
    }
    return Values;
}

bool ToRaw(const TAlsaControl& Control, const std::vector<DWORD>& Values, TLevelMemory& Memory,
           TRawValues& Raw) {
    const std::size_t Channels = Control.Info.Channels;
    switch (Control.Info.ControlType) {
        case MIXERCONTROL_CONTROLTYPE_VOLUME:
            // Checked before Memory.Raw is called, which records a write, so refused values leave
            // the memory as it was.
            if (Values.size() < Control.Info.ValueChannels() ||
                std::any_of(Values.begin(), Values.end(), [](DWORD V) { return V > FullLevel; }))
                return false;
            Raw.assign(Channels, 0);
            // A uniform control maps its one level through channel 0 and copies that step to the
            // other channels, which relies on channel 0 being handled first.
            for (std::size_t c = 0; c < Channels; ++c)
                Raw[c] = Uniform(Control) ? (c == 0 ? Memory.Raw(0, Control.Scale, Values[0]) : Raw[0])
                                          : Memory.Raw(c, Control.Scale, Values[c]);
            return true;
        case MIXERCONTROL_CONTROLTYPE_MUTE:
            if (Values.empty() || Values[0] > 1) return false;
            // Sets every channel alike, so unmuting a line whose switches were {0, 1} leaves {1,
            // 1}.
            Raw.assign(Channels, Values[0] ? 0 : 1);
            return true;
        case MIXERCONTROL_CONTROLTYPE_MUX: {
            if (Values.size() != Control.Items.size()) return false;
            // Needed besides the count of ones: {0, 2, 1} has exactly one 1 but is still no valid
            // selection.
            if (std::any_of(Values.begin(), Values.end(), [](DWORD V) { return V > 1; })) return false;
            if (std::count(Values.begin(), Values.end(), 1u) != 1) return false;
            const long Selected = std::find(Values.begin(), Values.end(), 1u) - Values.begin();
            if (Control.Part == TElementPart::CaptureEnum) {
                // Raw still holds the current state here: with two enumerated channels at {0, 0},
                // selecting item 1 gives {1, 1}. An empty state is taken as one channel.
                const std::size_t EnumChannels = std::max<std::size_t>(Raw.size(), 1);
                Raw.assign(EnumChannels, Selected);
            } else {
                Raw.assign(Control.Items.size(), 0);
                Raw[Selected] = 1;
            }
            return true;
        }
    }
    return false;
}

}  // namespace platform::alsa
