// The mixer description written for any layout a card may present: any
// number of destinations, sources and controls, names of any length and
// bytes, any line and control types, channel counts and selector items.
// Every line of the description ends with CR LF and it ends with its end
// line.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "uMixerLog.h"
#include "uSimCard.h"
#include "uSimMixer.h"

namespace {

using namespace platform;
using namespace platform::sim;

// Half the draws are any 32-bit value, the rest one of Known, so the types the description may
// treat specially turn up often. Known must not be empty, or size() - 1 would wrap round.
DWORD AnyOf(FuzzedDataProvider& Input, std::initializer_list<DWORD> Known) {
    if (Input.ConsumeBool()) return Input.ConsumeIntegral<DWORD>();
    return *(Known.begin() + Input.ConsumeIntegralInRange<std::size_t>(0, Known.size() - 1));
}

// Sources is the number of source lines a selector on this line may refer to. It is needed before
// those lines exist, since the items are drawn here.
TSimLineLayout AnyLine(FuzzedDataProvider& Input, std::size_t Sources) {
    TSimLineLayout Line;
    // The bounds of 80 and 40 lie above the 64 and 16 characters of the mixer API's long and short
    // name fields, so names that do not fit are tried too.
    Line.Name = Input.ConsumeRandomLengthString(80);
    Line.ShortName = Input.ConsumeRandomLengthString(40);
    Line.ComponentType =
        AnyOf(Input, {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_COMPONENTTYPE_DST_WAVEIN,
                      MIXERLINE_COMPONENTTYPE_SRC_LINE, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE,
                      MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, MIXERLINE_COMPONENTTYPE_SRC_ANALOG});
    Line.TargetType = AnyOf(Input, {MIXERLINE_TARGETTYPE_UNDEFINED, MIXERLINE_TARGETTYPE_WAVEOUT,
                                    MIXERLINE_TARGETTYPE_WAVEIN, MIXERLINE_TARGETTYPE_AUX});
    Line.Channels = Input.ConsumeIntegralInRange<DWORD>(1, 8);
    const auto Controls = Input.ConsumeIntegralInRange<std::size_t>(0, 4);
    for (std::size_t c = 0; c < Controls; ++c) {
        TSimControlLayout Control;
        Control.Name = Input.ConsumeRandomLengthString(80);
        Control.Type = AnyOf(Input, {MIXERCONTROL_CONTROLTYPE_VOLUME, MIXERCONTROL_CONTROLTYPE_MUTE,
                                     MIXERCONTROL_CONTROLTYPE_MUX, MIXERCONTROL_CONTROLTYPE_MIXER});
        Control.Uniform = Input.ConsumeBool();
        Control.Step = Input.ConsumeIntegral<DWORD>();
        // Items are indices below Sources, in rising order and without repeats. With 0 sources, as
        // for a source line, a selector stays without items.
        if (Control.Type == MIXERCONTROL_CONTROLTYPE_MUX || Control.Type == MIXERCONTROL_CONTROLTYPE_MIXER)
            for (std::size_t i = 0; i < Sources; ++i)
                if (Input.ConsumeBool()) Control.Items.push_back(i);
        // The number of values is drawn independently of channels and items, so there may be too
        // few or too many: 16 values for one channel, or none for eight.
        const auto Values = Input.ConsumeIntegralInRange<std::size_t>(0, 16);
        for (std::size_t v = 0; v < Values; ++v) Control.Initial.push_back(Input.ConsumeIntegral<DWORD>());
        Line.Controls.push_back(std::move(Control));
    }
    return Line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    // One card serves all inputs, so it is built once; only the mixer is made anew for each.
    static TSimCard Card(TClockMode::Virtual);
    FuzzedDataProvider Input(Data, Size);
    TSimMixerLayout Layout;
    Layout.Name = Input.ConsumeRandomLengthString(80);
    const auto Destinations = Input.ConsumeIntegralInRange<std::size_t>(0, 4);
    for (std::size_t d = 0; d < Destinations; ++d) {
        // The count is drawn before the destination's line, and the loop below adds exactly that
        // many sources, so each item drawn in AnyLine refers to a line that exists.
        const auto Sources = Input.ConsumeIntegralInRange<std::size_t>(0, 6);
        TSimDestinationLayout Destination{AnyLine(Input, Sources), {}};
        for (std::size_t s = 0; s < Sources; ++s) Destination.Sources.push_back(AnyLine(Input, 0));
        Layout.Destinations.push_back(std::move(Destination));
    }
    // MixerDescription takes no argument, so the mixer is not passed to it; Mixer stays alive
    // until the checks are done and goes before the next input.
    const TSimMixer Mixer(Card, Layout);
    const std::string Text = MixerDescription();
    // The length test comes first because size() - 2 would wrap round on a shorter text.
    if (Text.size() < 2 || Text.compare(Text.size() - 2, 2, "\r\n") != 0) __builtin_trap();
    // Looks at each LF for a CR before it. At == 0 is tested first so that At - 1 stays inside the
    // text. A CR without an LF passes.
    for (std::size_t At = Text.find('\n'); At != std::string::npos; At = Text.find('\n', At + 1))
        if (At == 0 || Text[At - 1] != '\r') __builtin_trap();
    // The leading CR LF in the pattern requires the end line to stand on a line of its own, not at
    // the tail of another.
    if (!Text.ends_with("\r\n------ End ------\r\n")) __builtin_trap();
    return 0;
}
