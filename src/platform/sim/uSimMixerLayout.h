// How a simulated mixer is laid out: destination lines, their source lines,
// and the controls of each line with the values the user left them at.
//
// The standard layout is that of a typical sound card; each test layout is
// the standard one with one difference, so a test names the difference it is
// about.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "uMMSystem.h"

namespace platform::sim {

struct TSimControlLayout {
    std::string Name;
    DWORD Type = 0;  // MIXERCONTROL_CONTROLTYPE_*
    bool Uniform = true;
    // A fader that keeps only multiples of Step, rounding down what it is given
    // (65535 reads back as 65535 - 65535 % Step).
    DWORD Step = 1;
    // A selector's items: the indexes of the sources it lists, in item order.
    std::vector<std::size_t> Items;
    // The user's setting: Channels x Items values, channel-major.
    std::vector<DWORD> Initial;
};

struct TSimLineLayout {
    std::string Name;
    std::string ShortName;
    DWORD ComponentType = 0;  // MIXERLINE_COMPONENTTYPE_*
    DWORD TargetType = MIXERLINE_TARGETTYPE_UNDEFINED;
    DWORD Channels = 2;
    std::vector<TSimControlLayout> Controls;
};

struct TSimDestinationLayout {
    TSimLineLayout Line;
    std::vector<TSimLineLayout> Sources;
};

struct TSimMixerLayout {
    std::string Name = "Virtual bench (simulated)";
    std::vector<TSimDestinationLayout> Destinations;

    // The line of a destination (Source 0) or of one of its sources; nullptr
    // when the layout has no such line.
    TSimDestinationLayout* Destination(DWORD ComponentType);
    TSimLineLayout* Source(DWORD DestinationType, DWORD ComponentType);
};

// Speakers (master volume and mute) with wave output, synthesizer, CD and
// line-in, each with volume and mute; recording (volume and a MUX selector
// listing its sources, last source first) with microphone, line-in and
// auxiliary, each with volume and mute.
TSimMixerLayout StandardMixerLayout();

// The recording selector is a MIXER (several sources at once).
TSimMixerLayout MixerSelectorLayout();
// The recording destination has no selector.
TSimMixerLayout NoSelectorLayout();
// Every source line has one channel.
TSimMixerLayout MonoSourcesLayout();
// The destination of DestinationType is missing.
TSimMixerLayout MissingDestinationLayout(DWORD DestinationType);
// The recording selector does not list the line-in source.
TSimMixerLayout UnlistedSourceLayout();
// The recording line-in volume keeps only multiples of 4096.
TSimMixerLayout RoundingFaderLayout();

}  // namespace platform::sim
