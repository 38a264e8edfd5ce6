/*
 * Builds the layouts that simulated mixers are made from: one standard card, and variants that
 * alter a single aspect of it. Small helpers turn controls into lines, StandardMixerLayout groups
 * the lines under two destinations, and each variant edits a fresh copy returned by value, so
 * changing one layout never affects another. Variants find what they change by component type or
 * by position, so the order of controls and sources in the standard layout matters to them.
 */
#include "uSimMixerLayout.h"

#include <algorithm>

namespace platform::sim {
namespace {

// Holds one value per channel, left first, so it is not uniform and suits a line of two channels.
TSimControlLayout Volume(const std::string& Name, DWORD Left, DWORD Right) {
    return {Name, MIXERCONTROL_CONTROLTYPE_VOLUME, false, 1, {}, {Left, Right}};
}

// Uniform: a single value covers all channels of the line, and 1 means muted.
TSimControlLayout Mute(const std::string& Name, DWORD Muted) {
    return {Name, MIXERCONTROL_CONTROLTYPE_MUTE, true, 1, {}, {Muted}};
}

TSimLineLayout Line(const std::string& Name, const std::string& ShortName, DWORD ComponentType,
                    DWORD TargetType, std::vector<TSimControlLayout> Controls) {
    return {Name, ShortName, ComponentType, TargetType, 2, std::move(Controls)};
}

// Needs a layout that still has its recording destination, with the selector as the second control
// after the recording volume.
TSimControlLayout& Selector(TSimMixerLayout& Layout) {
    return Layout.Destination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN)->Line.Controls[1];
}

}  // namespace

// The result points into Destinations, so adding or removing destinations invalidates it.
TSimDestinationLayout* TSimMixerLayout::Destination(DWORD ComponentType) {
    for (TSimDestinationLayout& Dst : Destinations)
        if (Dst.Line.ComponentType == ComponentType) return &Dst;
    return nullptr;
}

// Takes both types because line-in exists under the speakers and under the recording destination,
// with separate settings.
TSimLineLayout* TSimMixerLayout::Source(DWORD DestinationType, DWORD ComponentType) {
    TSimDestinationLayout* Dst = Destination(DestinationType);
    if (Dst == nullptr) return nullptr;
    for (TSimLineLayout& Src : Dst->Sources)
        if (Src.ComponentType == ComponentType) return &Src;
    return nullptr;
}

TSimMixerLayout StandardMixerLayout() {
    TSimMixerLayout Layout;
    Layout.Destinations.push_back(
        {Line("Speakers", "Speakers", MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_TARGETTYPE_WAVEOUT,
              {Volume("Master Volume", 49152, 45056), Mute("Master Mute", 0)}),
         {Line("Wave Output", "Wave", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, MIXERLINE_TARGETTYPE_WAVEOUT,
               {Volume("Volume", 40960, 40960), Mute("Mute", 0)}),
          Line("Synthesizer", "Synth", MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, MIXERLINE_TARGETTYPE_MIDIOUT,
               {Volume("Volume", 32768, 32768), Mute("Mute", 1)}),
          Line("CD Audio", "CD", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, MIXERLINE_TARGETTYPE_UNDEFINED,
               {Volume("Volume", 24576, 24576), Mute("Mute", 0)}),
          Line("Line In", "Line In", MIXERLINE_COMPONENTTYPE_SRC_LINE, MIXERLINE_TARGETTYPE_UNDEFINED,
               {Volume("Volume", 36864, 36864), Mute("Mute", 1)})}});
    // The selector lists the last source first, as many cards do; the
    // microphone (its last item) is selected.
    TSimControlLayout Source{"Recording Source", MIXERCONTROL_CONTROLTYPE_MUX, true, 1, {2, 1, 0}, {0, 0, 1}};
    // The selector's item indexes refer to the order of the sources here: 0 microphone, 1 line-in,
    // 2 auxiliary. Its third item holds index 0, so the initial values 0, 0, 1 select the
    // microphone. Reordering the sources means changing the items too.
    Layout.Destinations.push_back(
        {Line("Recording Control", "Recording", MIXERLINE_COMPONENTTYPE_DST_WAVEIN,
              MIXERLINE_TARGETTYPE_WAVEIN, {Volume("Recording Volume", 57344, 57344), Source}),
         {Line("Microphone", "Mic", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, MIXERLINE_TARGETTYPE_UNDEFINED,
               {Volume("Volume", 45056, 45056), Mute("Mute", 0)}),
          Line("Line In", "Line In", MIXERLINE_COMPONENTTYPE_SRC_LINE, MIXERLINE_TARGETTYPE_UNDEFINED,
               {Volume("Volume", 40960, 40960), Mute("Mute", 0)}),
          Line("Auxiliary", "Aux", MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY, MIXERLINE_TARGETTYPE_AUX,
               {Volume("Volume", 28672, 28672), Mute("Mute", 0)})}});
    return Layout;
}

TSimMixerLayout MixerSelectorLayout() {
    TSimMixerLayout Layout = StandardMixerLayout();
    // Items and initial values stay, so the microphone starts selected; only the rule of exactly
    // one selected item goes.
    Selector(Layout).Type = MIXERCONTROL_CONTROLTYPE_MIXER;
    return Layout;
}

TSimMixerLayout NoSelectorLayout() {
    TSimMixerLayout Layout = StandardMixerLayout();
    auto& Controls = Layout.Destination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN)->Line.Controls;
    // Leaves the recording volume alone on the line. The mutes then decide what is recorded, and
    // as all three start at 0, every recording source feeds in.
    Controls.erase(Controls.begin() + 1);
    return Layout;
}

TSimMixerLayout MonoSourcesLayout() {
    TSimMixerLayout Layout = StandardMixerLayout();
    for (TSimDestinationLayout& Dst : Layout.Destinations)
        for (TSimLineLayout& Src : Dst.Sources) {
            Src.Channels = 1;
            // Drops the right value of each volume; mutes already have one. Destination lines keep
            // two channels.
            for (TSimControlLayout& Control : Src.Controls) Control.Initial.resize(1);
        }
    return Layout;
}

TSimMixerLayout MissingDestinationLayout(DWORD DestinationType) {
    TSimMixerLayout Layout = StandardMixerLayout();
    // Later destinations move up one place, which changes their line and control identifiers. A
    // type the layout lacks removes nothing.
    std::erase_if(Layout.Destinations, [DestinationType](const TSimDestinationLayout& Dst) {
        return Dst.Line.ComponentType == DestinationType;
    });
    return Layout;
}

TSimMixerLayout UnlistedSourceLayout() {
    TSimMixerLayout Layout = StandardMixerLayout();
    Selector(Layout).Items = {2, 0};
    // One value per remaining item, so this must shrink along with Items; the microphone, now
    // second, stays selected.
    Selector(Layout).Initial = {0, 1};
    return Layout;
}

TSimMixerLayout RoundingFaderLayout() {
    TSimMixerLayout Layout = StandardMixerLayout();
    // Control 0 is the volume. Its initial 40960 is 10 x 4096, so it already lies on a step.
    Layout.Source(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, MIXERLINE_COMPONENTTYPE_SRC_LINE)->Controls[0].Step =
        4096;
    return Layout;
}

}  // namespace platform::sim
