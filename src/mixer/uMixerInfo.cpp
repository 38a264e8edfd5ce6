/*
 * Turns mixer records into single lines of text for logs and the mixer dump. Numeric codes are
 * looked up in constant tables that pair a value with its label, and the fixed-size name fields go
 * through MixerName, so a field without a NUL is not read past its end. The functions keep no
 * state.
 */
#include "uMixerInfo.h"

#include <utility>

namespace {

using platform::DWORD;

// The table's length is deduced from the array, so a row can be added without changing a count.
// The search is linear and the first match wins; an unknown value gives an empty string, which
// leaves a gap in the line instead of an error.
template <std::size_t N>
std::string TableText(const std::pair<DWORD, const char*> (&Table)[N], DWORD Value) {
    for (const auto& [Key, Text] : Table)
        if (Key == Value) return Text;
    return {};
}

const std::pair<DWORD, const char*> TargetTexts[] = {
    {0, "[UNDEFINED]"}, {1, "[WAVEOUT]"}, {2, "[WAVEIN]"}, {3, "[MIDIOUT]"}, {4, "[MIDIIN]"}, {5, "[AUX]"},
};

const std::pair<DWORD, const char*> ComponentTexts[] = {
    {0x0, "<DST_UNDEFINED>"},     {0x1, "<DST_DIGITAL>"},        {0x2, "<DST_LINE>"},
    {0x3, "<DST_MONITOR>"},       {0x4, "<DST_SPEAKERS>"},       {0x5, "<DST_HEADPHONES>"},
    {0x6, "<DST_TELEPHONE>"},     {0x7, "<DST_WAVEIN>"},         {0x8, "<DST_VOICEIN>"},
    {0x1000, "<SRC_UNDEFINED>"},  {0x1001, "<SRC_DIGITAL>"},     {0x1002, "<SRC_LINE>"},
    {0x1003, "<SRC_MICROPHONE>"}, {0x1004, "<SRC_SYNTHESIZER>"}, {0x1005, "<SRC_COMPACTDISC>"},
    {0x1006, "<SRC_TELEPHONE>"},  {0x1007, "<SRC_PCSPEAKER>"},   {0x1008, "<SRC_WAVEOUT>"},
    {0x1009, "<SRC_AUXILIARY>"},  {0x100A, "<SRC_ANALOG>"},
};

// Values are compared whole, not by masking: 0x50030000 gives <FADER> while 0x50030001 gives
// <VOLUME>. A driver's own type that is not listed gets no label.
const std::pair<DWORD, const char*> ControlTypeTexts[] = {
    {0x00000000, "<CUSTOM>"},    {0x10010000, "<BOOLEANMETER>"},   {0x10020000, "<SIGNEDMETER>"},
    {0x10020001, "<PEAKMETER>"}, {0x10030000, "<UNSIGNEDMETER>"},  {0x20010000, "<BOOLEAN>"},
    {0x20010001, "<ONOFF>"},     {0x20010002, "<MUTE>"},           {0x20010003, "<MONO>"},
    {0x20010004, "<LOUDNESS>"},  {0x20010005, "<STEREOENH>"},      {0x21010000, "<BUTTON>"},
    {0x30020000, "<SIGNED>"},    {0x30030000, "<UNSIGNED>"},       {0x30040000, "<DECIBELS>"},
    {0x30050000, "<PERCENT>"},   {0x40020000, "<SLIDER>"},         {0x40020001, "<PAN>"},
    {0x40020002, "<QSOUNDPAN>"}, {0x50030000, "<FADER>"},          {0x50030001, "<VOLUME>"},
    {0x50030002, "<BASS>"},      {0x50030003, "<TREBLE>"},         {0x50030004, "<EQUALIZER>"},
    {0x60030000, "<MICROTIME>"}, {0x61030000, "<MILLITIME>"},      {0x70010000, "<SINGLESELECT>"},
    {0x70010001, "<MUX>"},       {0x71010000, "<MULTIPLESELECT>"}, {0x71010001, "<MIXER>"},
};

}  // namespace

// A line named Mic with target type 2, component 0x1003, one channel and two controls reads "Mic":
// [WAVEIN] <SRC_MICROPHONE> Ch= 1 Ctrls= 2.
std::string LineInfoText(const platform::MIXERLINEA& Line) {
    return "\"" + MixerName(Line.szName) + "\": " + TableText(TargetTexts, Line.Target.dwType) + " " +
           TableText(ComponentTexts, Line.dwComponentType) + " Ch= " + std::to_string(Line.cChannels) +
           " Ctrls= " + std::to_string(Line.cControls);
}

std::string MixerDeviceName(platform::UINT MixerId, const platform::MIXERCAPSA& Caps) {
    if (std::string Name; platform::mixerGetDevName(MixerId, Name) == platform::MMSYSERR_NOERROR) return Name;
    return MixerName(Caps.szPname);
}

// Each flag text brings its own spaces between the two bars: a uniform control shows | UNIFORM |
// before Multi=, and one with no flag set shows || there.
std::string ControlInfoText(const platform::MIXERCONTROLA& Control) {
    std::string Text =
        "\"" + MixerName(Control.szName) + "\" " + TableText(ControlTypeTexts, Control.dwControlType) + " |";
    if (Control.fdwControl & platform::MIXERCONTROL_CONTROLF_DISABLED) Text += " DISABLED ";
    if (Control.fdwControl & platform::MIXERCONTROL_CONTROLF_MULTIPLE) Text += " MULTIPLE ";
    if (Control.fdwControl & platform::MIXERCONTROL_CONTROLF_UNIFORM) Text += " UNIFORM ";
    return Text + "| Multi= " + std::to_string(Control.cMultipleItems) +
           " ID= " + std::to_string(Control.dwControlID);
}
