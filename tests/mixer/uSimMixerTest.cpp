// The mixer service in front of the simulated mixer, and the simulated mixer's
// coupling to the bench.
#include <gtest/gtest.h>

#include <climits>

#include "uMixerTestBench.h"

using namespace mixertest;

namespace {

// Fills the details block for one write and hands it to the mixer service. The result code goes
// back unchecked, since many tests expect a refusal. Flags decides how Mixer is read:
// MIXER_OBJECTF_MIXER is 0, so a call with Flags 0 passes a mixer number, while a handle needs
// MIXER_OBJECTF_HMIXER. A write that is to succeed needs Channels * max(Items, 1) entries in
// Values, three for the selector.
MMRESULT SetValues(std::uintptr_t Mixer, DWORD Flags, DWORD ControlID, std::vector<DWORD> Values,
                   DWORD Channels, DWORD Items = 0) {
    MIXERCONTROLDETAILS Details{};
    Details.cbStruct = sizeof Details;
    Details.dwControlID = ControlID;
    Details.cChannels = Channels;
    Details.cMultipleItems = Items;
    Details.cbDetails = sizeof(DWORD);
    Details.paDetails = Values.data();
    return mixerSetControlDetails(Mixer, &Details, MIXER_SETCONTROLDETAILSF_VALUE | Flags);
}

MMRESULT GetValues(std::uintptr_t Mixer, DWORD Flags, DWORD ControlID, std::vector<DWORD>& Values,
                   DWORD Channels, DWORD Items = 0) {
    MIXERCONTROLDETAILS Details{};
    Details.cbStruct = sizeof Details;
    Details.dwControlID = ControlID;
    Details.cChannels = Channels;
    Details.cMultipleItems = Items;
    Details.cbDetails = sizeof(DWORD);
    // Sized before its address is taken, because assign may move the storage. Items is 0 for a
    // plain control, so the max keeps one value per channel: 2 channels give 2 values, and 1
    // channel with 3 items would give 3.
    Values.assign(std::size_t{Channels} * std::max<DWORD>(Items, 1), 0);
    Details.paDetails = Values.data();
    return mixerGetControlDetailsA(Mixer, &Details, MIXER_GETCONTROLDETAILSF_VALUE | Flags);
}

// Mixer numbers count from 0, so the expected count of 2 and the numbers 0 and 1 hold only while
// no other mixer is registered. A bench that outlived another test would shift them.
TEST(MixerService, NumbersMixersInRegistrationOrderAndFindsTheMixerOfAWaveDevice) {
    TMixerBench First;
    TMixerBench Second;
    TSimCard WithoutMixer(TClockMode::Virtual);
    EXPECT_EQ(mixerGetNumDevs(), 2u);
    EXPECT_EQ(First.Mixer.MixerId(), 0);
    EXPECT_EQ(Second.Mixer.MixerId(), 1);
    // 7 is neither mixer's number, so the first query passes only if it really writes its answer.
    UINT Id = 7;
    EXPECT_EQ(mixerGetID(static_cast<UINT>(Second.Card.InputDeviceId()), &Id, MIXER_OBJECTF_WAVEIN), 0u);
    EXPECT_EQ(Id, 1u);
    EXPECT_EQ(mixerGetID(static_cast<UINT>(First.Card.OutputDeviceId()), &Id, MIXER_OBJECTF_WAVEOUT), 0u);
    EXPECT_EQ(Id, 0u);
    // A wave device whose card has no mixer is still a valid device: the call fails with NODRIVER
    // and overwrites Id, which was 0, with UINT_MAX. A device number that does not exist gets a
    // different error.
    EXPECT_EQ(mixerGetID(static_cast<UINT>(WithoutMixer.InputDeviceId()), &Id, MIXER_OBJECTF_WAVEIN),
              MMSYSERR_NODRIVER);
    EXPECT_EQ(Id, UINT_MAX);
    EXPECT_EQ(mixerGetID(99, &Id, MIXER_OBJECTF_WAVEIN), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(mixerGetID(0, &Id, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALFLAG);
    MIXERCAPSA Caps{};
    EXPECT_EQ(mixerGetDevCapsA(1, &Caps, sizeof Caps), 0u);
    EXPECT_STREQ(Caps.szPname, "Virtual bench (simulated)");
    EXPECT_EQ(Caps.cDestinations, 2u);
    EXPECT_EQ(mixerGetDevCapsA(2, &Caps, sizeof Caps), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(mixerGetDevCapsA(0, &Caps, sizeof Caps - 1), MMSYSERR_INVALPARAM);
}

TEST(MixerService, EveryOpenHandleIsNotifiedOfAWriteTheWritersOwnIncluded) {
    TMixerBench Bench;
    const UINT Id = static_cast<UINT>(Bench.Mixer.MixerId());
    // All three handles belong to the same mixer, but Closed gives its handle up before the first
    // write and so must stay out of the notifications.
    TChangeObserver Writer(Id), Other(Id), Closed(Id);
    ASSERT_EQ(Writer.Result, 0u);
    ASSERT_EQ(mixerClose(Closed.Handle), 0u);
    Closed.Result = MMSYSERR_INVALHANDLE;
    const DWORD Volume = Bench.Control(Speakers, 0, MIXERCONTROL_CONTROLTYPE_VOLUME);
    const DWORD Muting = Bench.Control(Speakers, 0, Mute);
    // Three routes to a change: through an open handle, by mixer number, and from outside the
    // service. The observers have to hear of all three.
    ASSERT_EQ(SetValues(Writer.Handle, MIXER_OBJECTF_HMIXER, Volume, {100, 200}, 2), 0u);
    ASSERT_EQ(SetValues(Id, MIXER_OBJECTF_MIXER, Muting, {1}, 1), 0u);
    ASSERT_EQ(Bench.Mixer.ChangeFromOutside(Muting, {0}), 0u);
    EXPECT_TRUE(Writer.Changes.empty()) << "delivered by the message loop";
    ProcessMessages();
    // One entry per change, in the order of the changes. The mute control appears twice although
    // the last change only set it back to 0: notifications for the same control are not merged.
    EXPECT_EQ(Writer.Changes, (std::vector<DWORD>{Volume, Muting, Muting}));
    EXPECT_EQ(Other.Changes, Writer.Changes);
    EXPECT_TRUE(Closed.Changes.empty());
    EXPECT_EQ(SetValues(Closed.Handle, MIXER_OBJECTF_HMIXER, Muting, {1}, 1), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mixerClose(Closed.Handle), MMSYSERR_INVALHANDLE);
}

TEST(MixerService, ChecksTheDetailsAgainstTheControl) {
    TMixerBench Bench;
    const UINT Id = static_cast<UINT>(Bench.Mixer.MixerId());
    const DWORD Volume = Bench.Control(Speakers, WaveSource, MIXERCONTROL_CONTROLTYPE_VOLUME);
    const DWORD Muting = Bench.Control(Speakers, WaveSource, Mute);
    const DWORD Selector = Bench.Control(Recording, 0, Mux);

    // One channel given for a two-channel control sets both; read, it is the left.
    ASSERT_EQ(SetValues(Id, 0, Volume, {300}, 1), 0u);
    EXPECT_EQ(Bench.Mixer.Values(Volume), (std::vector<DWORD>{300, 300}));
    // The channels now differ, so the one-channel read below can tell left from right.
    ASSERT_EQ(SetValues(Id, 0, Volume, {1, 2}, 2), 0u);
    std::vector<DWORD> Read;
    ASSERT_EQ(GetValues(Id, 0, Volume, Read, 1), 0u);
    EXPECT_EQ(Read, std::vector<DWORD>{1});

    EXPECT_EQ(SetValues(Id, 0, Volume, {1, 2, 3}, 3), MMSYSERR_INVALPARAM);
    EXPECT_EQ(SetValues(Id, 0, Muting, {1, 1}, 2), MMSYSERR_INVALPARAM)
        << "a uniform control has one channel";
    // The item count has to fit the control exactly. Writing 2 of the selector's 3 items is
    // refused as well, although the values given would select one.
    EXPECT_EQ(SetValues(Id, 0, Volume, {1}, 1, 2), MMSYSERR_INVALPARAM) << "not a multiple-item control";
    EXPECT_EQ(SetValues(Id, 0, Selector, {0, 1, 0}, 1, 2), MMSYSERR_INVALPARAM) << "the selector has 3 items";
    EXPECT_EQ(SetValues(Id, 0, 999, {1}, 1), MIXERR_INVALCONTROL);
    // A mute takes 0 or 1 and a fader at most 65535, so 2 and 65536 are the first values outside.
    EXPECT_EQ(SetValues(Id, 0, Muting, {2}, 1), MIXERR_INVALVALUE);
    EXPECT_EQ(SetValues(Id, 0, Volume, {65536, 0}, 2), MIXERR_INVALVALUE);
    EXPECT_EQ(SetValues(Id, 0, Selector, {1, 1, 0}, 1, 3), MIXERR_INVALVALUE) << "a MUX selects one item";
    EXPECT_EQ(SetValues(Id, 0, Selector, {0, 0, 0}, 1, 3), MIXERR_INVALVALUE);
    // There is one mixer here, so Id + 1 is past the end. An unknown handle gets a different error
    // from an unknown number.
    EXPECT_EQ(SetValues(Id + 1, 0, Muting, {1}, 1), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(SetValues(12345, MIXER_OBJECTF_HMIXER, Muting, {1}, 1), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(SetValues(Id, MIXER_OBJECTF_WAVEOUT, Muting, {1}, 1), MMSYSERR_INVALFLAG);
    EXPECT_EQ(Bench.Mixer.Values(Muting), std::vector<DWORD>{0}) << "a refused write has no effect";
}

TEST(MixerService, SelectorItemsNameTheirSourceLines) {
    TMixerBench Bench;
    const UINT Id = static_cast<UINT>(Bench.Mixer.MixerId());
    std::vector<MIXERCONTROLDETAILS_LISTTEXTA> Items(3);
    MIXERCONTROLDETAILS Details{};
    Details.cbStruct = sizeof Details;
    Details.dwControlID = Bench.Control(Recording, 0, Mux);
    Details.cChannels = 1;
    Details.cMultipleItems = 3;
    // For the text query cbDetails is the size of one text entry, not of a DWORD, and the buffer
    // holds cChannels * cMultipleItems of them, here 1 * 3.
    Details.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
    Details.paDetails = Items.data();
    ASSERT_EQ(mixerGetControlDetailsA(Id, &Details, MIXER_GETCONTROLDETAILSF_LISTTEXT), 0u);
    const std::vector<std::string> Names = {"Auxiliary", "Line In", "Microphone"};
    for (DWORD Item = 0; Item < 3; ++Item) {
        MIXERLINEA Source{};
        Source.cbStruct = sizeof Source;
        Source.dwDestination = 1;
        // Items run opposite to the source numbers: item 0 is source 2, item 1 is source 1 and
        // item 2 is source 0. The item values {0, 1, 0} therefore select Line In.
        Source.dwSource = 2 - Item;
        ASSERT_EQ(mixerGetLineInfoA(Id, &Source, MIXER_GETLINEINFOF_SOURCE), 0u);
        EXPECT_EQ(Items[Item].dwParam1, Source.dwLineID);
        EXPECT_EQ(Items[Item].szName, Names[Item]);
    }
    Details.dwControlID = Bench.Control(Recording, 0, MIXERCONTROL_CONTROLTYPE_VOLUME);
    Details.cMultipleItems = 0;
    EXPECT_EQ(mixerGetControlDetailsA(Id, &Details, MIXER_GETCONTROLDETAILSF_LISTTEXT), MMSYSERR_INVALPARAM);
}

TEST(MixerService, LineQueriesCheckTheirNumbers) {
    TMixerBench Bench;
    const UINT Id = static_cast<UINT>(Bench.Mixer.MixerId());
    MIXERLINEA Line{};
    Line.cbStruct = sizeof Line;
    // Destinations are 0 and 1, and destination 1 has sources 0 to 2, so 2 and 3 are the first
    // numbers past the end.
    Line.dwDestination = 2;
    EXPECT_EQ(mixerGetLineInfoA(Id, &Line, MIXER_GETLINEINFOF_DESTINATION), MIXERR_INVALLINE);
    Line.dwDestination = 1;
    Line.dwSource = 3;
    EXPECT_EQ(mixerGetLineInfoA(Id, &Line, MIXER_GETLINEINFOF_SOURCE), MIXERR_INVALLINE);
    Line.dwSource = 2;
    ASSERT_EQ(mixerGetLineInfoA(Id, &Line, MIXER_GETLINEINFOF_SOURCE), 0u);
    EXPECT_STREQ(Line.szShortName, "Aux");
    EXPECT_EQ(Line.dwComponentType, Auxiliary);
    // The other fields still come from the query that has just succeeded, so only the size can
    // cause this refusal.
    Line.cbStruct = sizeof Line - 1;
    EXPECT_EQ(mixerGetLineInfoA(Id, &Line, MIXER_GETLINEINFOF_SOURCE), MMSYSERR_INVALPARAM);

    Line.cbStruct = sizeof Line;
    std::vector<MIXERCONTROLA> Controls(1);
    MIXERLINECONTROLSA Query{};
    Query.cbStruct = sizeof Query;
    Query.dwLineID = Line.dwLineID;
    Query.cControls = 1;
    Query.cbmxctrl = sizeof(MIXERCONTROLA);
    Query.pamxctrl = Controls.data();
    EXPECT_EQ(mixerGetLineControlsA(Id, &Query, MIXER_GETLINECONTROLSF_ALL), MMSYSERR_INVALPARAM)
        << "the line has two controls";
    Query.dwLineID = 0x12345;
    EXPECT_EQ(mixerGetLineControlsA(Id, &Query, MIXER_GETLINECONTROLSF_ALL), MIXERR_INVALLINE);
}

// A level is the product of the destination's and the source's fader, each divided by 65535; the
// output starts at about 0.75 * 0.625 = 0.47. Levels are compared exactly, not within a tolerance,
// so the expected expressions have to round just as the mixer's own arithmetic does.
TEST(SimMixer, SettingsDriveTheBenchLevels) {
    TMixerBench Bench;
    TSimBench& Levels = Bench.Card.Bench();
    const UINT Id = static_cast<UINT>(Bench.Mixer.MixerId());
    constexpr long double Full = 65535;
    EXPECT_EQ(Levels.GetOutputLevel(), (49152 / Full) * (40960 / Full));
    EXPECT_FALSE(Levels.GetInputSignal()) << "the microphone is selected";

    // Item 1 is Line In. Selecting it brings in the bench's signal and makes the Line In fader
    // count: 0.875 * 0.625 is about 0.55.
    ASSERT_EQ(SetValues(Id, 0, Bench.Control(Recording, 0, Mux), {0, 1, 0}, 1, 3), 0u);
    EXPECT_TRUE(Levels.GetInputSignal());
    EXPECT_EQ(Levels.GetInputLevel(0), (57344 / Full) * (40960 / Full));
    // Unequal values show that each channel is scaled by itself. The left source factor becomes 1,
    // which leaves the destination's 0.875; the right falls to about 0.875 * 0.25 = 0.22.
    ASSERT_EQ(SetValues(Id, 0, Bench.Control(Recording, LineIn, MIXERCONTROL_CONTROLTYPE_VOLUME),
                        {65535, 16384}, 2),
              0u);
    EXPECT_EQ(Levels.GetInputLevel(0), 57344 / Full);
    EXPECT_EQ(Levels.GetInputLevel(1), (57344 / Full) * (16384 / Full));
    ASSERT_EQ(SetValues(Id, 0, Bench.Control(Recording, LineIn, Mute), {1}, 1), 0u);
    EXPECT_TRUE(Levels.GetInputSignal()) << "with a selector the source mute does not cut the recording";

    ASSERT_EQ(SetValues(Id, 0, Bench.Control(Speakers, WaveSource, Mute), {1}, 1), 0u);
    EXPECT_EQ(Levels.GetOutputLevel(), 0);
    // The source mute is lifted first, so that the zero below comes from the destination's mute
    // alone.
    ASSERT_EQ(SetValues(Id, 0, Bench.Control(Speakers, WaveSource, Mute), {0}, 1), 0u);
    ASSERT_EQ(SetValues(Id, 0, Bench.Control(Speakers, 0, Mute), {1}, 1), 0u);
    EXPECT_EQ(Levels.GetOutputLevel(), 0);
}

TEST(SimMixer, WithoutASelectorTheUnmutedSourcesAreRecorded) {
    TMixerBench Bench(NoSelectorLayout());
    TSimBench& Levels = Bench.Card.Bench();
    const UINT Id = static_cast<UINT>(Bench.Mixer.MixerId());
    constexpr long double Full = 65535;
    EXPECT_TRUE(Levels.GetInputSignal());
    // Without a selector the source factors are added and then scaled by the destination's: 0.625
    // + 0.4375 = 1.0625, times 0.875 is about 0.93. The microphone adds nothing to this sum.
    EXPECT_EQ(Levels.GetInputLevel(0), (57344 / Full) * (40960 / Full + 28672 / Full));
    for (DWORD Source : {LineIn, Auxiliary})
        ASSERT_EQ(SetValues(Id, 0, Bench.Control(Recording, Source, Mute), {1}, 1), 0u);
    EXPECT_FALSE(Levels.GetInputSignal()) << "only the microphone is left";
}

TEST(SimMixer, LeavingTheCardGivesTheBenchItsNeutralLevels) {
    TSimCard Card(TClockMode::Virtual);
    {
        // The block ends the mixer's life while the card lives on. The mixer's own settings cut
        // the bench's signal, so its destruction has to restore the signal and set the levels to
        // 1, or the card would keep the last settings of a mixer that is gone.
        TSimMixer Mixer(Card);
        EXPECT_FALSE(Card.Bench().GetInputSignal());
    }
    EXPECT_TRUE(Card.Bench().GetInputSignal());
    EXPECT_EQ(Card.Bench().GetOutputLevel(), 1);
    EXPECT_EQ(Card.Bench().GetInputLevel(1), 1);
}

TEST(SimMixer, DefenderWritesItsValueBackFromTheMessageLoop) {
    TMixerBench Bench;
    const UINT Id = static_cast<UINT>(Bench.Mixer.MixerId());
    const DWORD Volume = Bench.Control(Speakers, WaveSource, MIXERCONTROL_CONTROLTYPE_VOLUME);
    ASSERT_EQ(Bench.Mixer.Defend(Volume, {1000, 2000}), 0u);
    TChangeObserver Observer(Id);
    ASSERT_EQ(SetValues(Observer.Handle, MIXER_OBJECTF_HMIXER, Volume, {5, 5}, 2), 0u);
    // The defended value is not enforced inside the write: the write succeeds, and its values can
    // be read until the message loop runs.
    EXPECT_EQ(Bench.Mixer.Values(Volume), (std::vector<DWORD>{5, 5}));
    ProcessMessages();
    EXPECT_EQ(Bench.Mixer.Values(Volume), (std::vector<DWORD>{1000, 2000}));
    // One entry for the observer's write and one for the write-back. The write-back does not set
    // off the defender again, or the list would be longer.
    EXPECT_EQ(Observer.Changes, (std::vector<DWORD>{Volume, Volume}));
    // So a capture test on this card need not wait for the answer.
    DWORD Wait = 7;
    EXPECT_EQ(mixerGetAnswerTime(Observer.Handle, &Wait), 0u);
    EXPECT_EQ(Wait, 0u);
    EXPECT_EQ(mixerGetAnswerTime(Observer.Handle, nullptr), MMSYSERR_INVALPARAM);
    EXPECT_EQ(mixerGetAnswerTime(Observer.Handle + 100, &Wait), MMSYSERR_INVALHANDLE);
    Bench.Mixer.StopDefending(Volume);
    ASSERT_EQ(SetValues(Id, 0, Volume, {5, 5}, 2), 0u);
    // This is where the write was undone before, so the values have to survive a run of the loop,
    // not just the write itself.
    ProcessMessages();
    EXPECT_EQ(Bench.Mixer.Values(Volume), (std::vector<DWORD>{5, 5}));
}

TEST(SimMixer, RoundingFaderKeepsMultiplesOfItsStep) {
    TMixerBench Bench(RoundingFaderLayout());
    const DWORD Volume = Bench.Control(Recording, LineIn, MIXERCONTROL_CONTROLTYPE_VOLUME);
    // The fader rounds down, not to the nearest step. With a step of 4096, 65535 becomes 15 * 4096
    // = 61440, and 4095 is still below the first step and becomes 0.
    ASSERT_EQ(SetValues(Bench.Mixer.MixerId(), 0, Volume, {65535, 4095}, 2), 0u);
    EXPECT_EQ(Bench.Mixer.Values(Volume), (std::vector<DWORD>{61440, 0}));
}

}  // namespace
