/*
 * Checks the one-line texts that LineInfoText and ControlInfoText make from Win32 mixer
 * structures. Line and Control fill such a structure from plain numbers, and each test compares
 * the complete text, spacing included.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "uMixerInfo.h"

using namespace platform;

namespace {

MIXERLINEA Line(const char* Name, DWORD Target, DWORD Component, DWORD Channels, DWORD Controls) {
    MIXERLINEA Result{};
    // strncpy pads the rest of the field with zeros, so these short names end inside it.
    std::strncpy(Result.szName, Name, sizeof Result.szName);
    Result.Target.dwType = Target;
    Result.dwComponentType = Component;
    Result.cChannels = Channels;
    Result.cControls = Controls;
    return Result;
}

MIXERCONTROLA Control(const char* Name, DWORD Type, DWORD Flags, DWORD Items, DWORD Id) {
    MIXERCONTROLA Result{};
    std::strncpy(Result.szName, Name, sizeof Result.szName);
    Result.dwControlType = Type;
    Result.fdwControl = Flags;
    Result.cMultipleItems = Items;
    Result.dwControlID = Id;
    return Result;
}

TEST(MixerInfo, LineTexts) {
    EXPECT_EQ(LineInfoText(Line("Speakers", 1, 4, 2, 3)),
              "\"Speakers\": [WAVEOUT] <DST_SPEAKERS> Ch= 2 Ctrls= 3");
    EXPECT_EQ(LineInfoText(Line("Aux", 5, 0x1009, 1, 0)), "\"Aux\": [AUX] <SRC_AUXILIARY> Ch= 1 Ctrls= 0");
    EXPECT_EQ(LineInfoText(Line("Odd", 6, 0x2000, 4294967295u, 0)), "\"Odd\":   Ch= 4294967295 Ctrls= 0")
        << "unknown target and component add no text";
    EXPECT_EQ(LineInfoText(Line("Voice", 0, 8, 1, 1)), "\"Voice\": [UNDEFINED] <DST_VOICEIN> Ch= 1 Ctrls= 1");
}

TEST(MixerInfo, NameFillingItsWholeFieldEndsThere) {
    MIXERLINEA Full = Line("", 2, 7, 2, 0);
    // Leaves no terminating zero anywhere in the 64 characters, so the text must stop at the size
    // of the field instead of searching on.
    std::memset(Full.szName, 'n', sizeof Full.szName);
    EXPECT_EQ(LineInfoText(Full), "\"" + std::string(64, 'n') + "\": [WAVEIN] <DST_WAVEIN> Ch= 2 Ctrls= 0");
}

TEST(MixerInfo, ControlTexts) {
    EXPECT_EQ(ControlInfoText(Control("Mute", 0x20010002, MIXERCONTROL_CONTROLF_UNIFORM, 0, 3)),
              "\"Mute\" <MUTE> | UNIFORM | Multi= 0 ID= 3");
    // Flag names appear from the highest bit down: 0x80000003 gives DISABLED, MULTIPLE, UNIFORM.
    // Without flags the two bars stand together, and an unknown type leaves its place empty.
    EXPECT_EQ(ControlInfoText(Control("All", 0x71010001, 0x80000003, 4, 17)),
              "\"All\" <MIXER> | DISABLED  MULTIPLE  UNIFORM | Multi= 4 ID= 17");
    EXPECT_EQ(ControlInfoText(Control("Fader", 0x50030001, 0, 0, 1)), "\"Fader\" <VOLUME> || Multi= 0 ID= 1");
    EXPECT_EQ(ControlInfoText(Control("Custom", 0, 0, 0, 2)), "\"Custom\" <CUSTOM> || Multi= 0 ID= 2");
    EXPECT_EQ(ControlInfoText(Control("Odd", 0x12345678, 0, 0, 9)), "\"Odd\"  || Multi= 0 ID= 9");
}

}  // namespace
