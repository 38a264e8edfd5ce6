/*
 * Exercises the component that sets up one side of a sound card's mixer for measuring, on
 * simulated mixers of several layouts. SetWaveIn or SetWaveOut finds the device's mixer, reads its
 * lines, tests the controls it needs in one pass, captures and sets them, and selects a source;
 * SetSource and SetVolume then work on that selection. The tests compare the simulated control
 * values and the exact log lines, and inject faults by counting mixer calls, so a changed order of
 * calls changes the expected counts. Mixers must be destroyed before the bench is compared or
 * replaced, because that is when they give the controls back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "uAnswerWaitCounter.h"
#include "uMixer.h"
#include "uMixerTestBench.h"

using namespace mixertest;

namespace {

// The middle part of the expected log lines; the side's name, "MixerIn: " or "MixerOut: ", comes
// before it.
const std::string Device = "Set device 0 \"Virtual bench (simulated)\"";

class MixerRouting : public ::testing::Test {
  public:
    // Everything the components changed holds its saved value once they are
    // gone.
    void TearDown() override {
        // Destroying the mixers writes the saved values back, so this has to come before the
        // comparison.
        Mixers.clear();
        EXPECT_EQ(Bench->Mixer.AllValues(), Before);
    }

    // The old mixers are removed first, since they still hold controls of the bench that is about
    // to be replaced. Before is read again because another layout has other controls and values.
    void Use(const TSimMixerLayout& Layout) {
        Mixers.clear();
        Bench = std::make_unique<TMixerBench>(Layout);
        Before = Bench->Mixer.AllValues();
    }

    // A mixer without a device yet. Tests that inject faults call this first and set the fault
    // afterwards, so that the counted calls begin with the set-up.
    TMixer& Make() {
        Mixers.push_back(std::make_unique<TMixer>(nullptr, Log.Sink()));
        return *Mixers.back();
    }
    TMixer& MakeIn() {
        TMixer& Mixer = Make();
        EXPECT_TRUE(Mixer.SetWaveIn(Bench->Card.InputDeviceId()));
        return Mixer;
    }
    TMixer& MakeOut() {
        TMixer& Mixer = Make();
        EXPECT_TRUE(Mixer.SetWaveOut(Bench->Card.OutputDeviceId()));
        return Mixer;
    }

    // Source 0 means the destination's own line, such as the master volume; any other number is
    // the type of a source line below it.
    std::vector<DWORD> Values(DWORD Destination, DWORD Source, DWORD Type) const {
        return Bench->Mixer.Values(Bench->Control(Destination, Source, Type));
    }

    // Before is initialised from Bench and must stay below it. Mixers comes last, so it is
    // destroyed first, while the log and the bench are still there.
    std::unique_ptr<TMixerBench> Bench = std::make_unique<TMixerBench>();
    std::map<DWORD, std::vector<DWORD>> Before = Bench->Mixer.AllValues();
    TLogLines Log;
    std::vector<std::unique_ptr<TMixer>> Mixers;
};

TEST_F(MixerRouting, OutputSideTakesTheSpeakersAndSelectsTheWaveSource) {
    TMixer& M = MakeOut();
    EXPECT_EQ(M.LogName, "MixerOut");
    EXPECT_TRUE(Log.Errors().empty());
    EXPECT_EQ(Log.Texts(true),
              (std::vector<std::string>{"MixerOut: " + Device + "...", "MixerOut: Set source 0 \"Wave\".",
                                        "MixerOut: " + Device + ": Done."}));
    // The master is turned fully up and its mute switched off, so that the level depends on the
    // selected source alone.
    EXPECT_EQ(Values(Speakers, 0, Volume), (std::vector<DWORD>{65535, 65535}));
    EXPECT_EQ(Values(Speakers, 0, Mute), std::vector<DWORD>{0});
    EXPECT_EQ(Values(Speakers, WaveSource, Mute), std::vector<DWORD>{0});
    // The output side has no selector. The source is chosen by its mutes: off for the wave source,
    // on for every other one.
    for (DWORD Other :
         {MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, LineIn})
        EXPECT_EQ(Values(Speakers, Other, Mute), std::vector<DWORD>{1}) << Other;
    // The capture test's second pattern stays until a volume is set.
    EXPECT_EQ(Values(Speakers, WaveSource, Volume), (std::vector<DWORD>{65535, 0}));
    EXPECT_EQ(M.CurrentSource, 0);
    ASSERT_EQ(M.GetSourceCount(), 4);
    EXPECT_EQ(M.GetSourceName(0), "Wave");
    EXPECT_EQ(M.GetSourceName(3), "Line In");
    // An index outside 0 to 3 gives an empty name rather than an error, at both ends of the range.
    EXPECT_EQ(M.GetSourceName(4), "");
    EXPECT_EQ(M.GetSourceName(-1), "");
    EXPECT_EQ(M.GetChannelCount(), 2);
    // The remembered value is reported, not the mixer's: channel 0 of the wave volume stands at
    // 65535 at this moment, yet the answer is 0 until SetVolume is called.
    EXPECT_EQ(M.GetVolume(0), 0.0) << "a source channel never set";
    EXPECT_EQ(Bench->Card.Bench().GetOutputLevel(), 1);
}

TEST_F(MixerRouting, InputSideTakesTheRecordingAndSelectsLineIn) {
    TMixer& M = MakeIn();
    EXPECT_EQ(M.LogName, "MixerIn");
    EXPECT_TRUE(Log.Errors().empty());
    EXPECT_TRUE(Log.Has("MixerIn: Set source 1 \"Line In\".", true));
    EXPECT_EQ(M.CurrentSource, 1);
    EXPECT_EQ(Values(Recording, 0, Mux), (std::vector<DWORD>{0, 1, 0})) << "line-in is the selector's item 1";
    EXPECT_EQ(Values(Recording, 0, Volume), (std::vector<DWORD>{65535, 65535}));
    // The selector alone decides what is recorded, and these mutes stay on even for the chosen
    // line-in. Without a selector the chosen source's mute would go off instead.
    for (DWORD Source : {Microphone, LineIn, Auxiliary})
        EXPECT_EQ(Values(Recording, Source, Mute), std::vector<DWORD>{1})
            << "with a selector every mute stays on";
    EXPECT_TRUE(Bench->Card.Bench().GetInputSignal());
    // The levels 1 and 0 come from the second test pattern, 65535 and 0, which the capture leaves
    // on the line-in volume until SetVolume is called.
    EXPECT_EQ(Bench->Card.Bench().GetInputLevel(0), 1);
    EXPECT_EQ(Bench->Card.Bench().GetInputLevel(1), 0);
}

TEST_F(MixerRouting, SameDeviceAgainChangesNothingAlsoAfterAFailedSetUp) {
    TMixer& M = MakeIn();
    Log.Lines.clear();
    TChangeObserver Observer(static_cast<UINT>(Bench->Mixer.MixerId()));
    // Asking for the device already set returns at once: no log line, no write, and therefore no
    // notification for the observer.
    EXPECT_TRUE(M.SetWaveIn(Bench->Card.InputDeviceId()));
    ProcessMessages();
    EXPECT_TRUE(Log.Lines.empty());
    EXPECT_TRUE(Observer.Changes.empty());

    TMixer& Failed = Make();
    Bench->Mixer.Faults()[TMixerCall::Open].FailOnce(MMSYSERR_NODRIVER);
    EXPECT_FALSE(Failed.SetWaveOut(Bench->Card.OutputDeviceId()));
    Log.Lines.clear();
    // The device number is remembered even when its set-up failed. The repeated call returns true
    // because there is nothing new to do, which does not mean that the mixer is open.
    EXPECT_TRUE(Failed.SetWaveOut(Bench->Card.OutputDeviceId()));
    EXPECT_TRUE(Log.Lines.empty());
}

TSimMixerLayout AuxiliaryBeforeLineIn() {
    TSimMixerLayout Layout = StandardMixerLayout();
    auto& Sources = Layout.Destination(Recording)->Sources;
    // Puts the auxiliary source at index 1 and the line-in at index 2, to show which of them the
    // set-up prefers.
    std::swap(Sources[1], Sources[2]);
    return Layout;
}

TEST_F(MixerRouting, InputSideOnTheTestLayouts) {
    // Source is the expected CurrentSource, with -1 for none, and Check looks at what is
    // particular to the layout.
    struct TCase {
        const char* Name;
        TSimMixerLayout Layout;
        bool Ok;
        std::int32_t Source;
        std::vector<std::string> Errors;
        std::function<void(MixerRouting&, TMixer&)> Check;
    };
    // On the rounding fader the line-in volume reads back differently from the test pattern. It
    // counts as held by somebody else, so the set-up passes over source 1 and settles on source 2
    // without an error.
    const std::vector<TCase> Cases = {
        {"missing destination",
         MissingDestinationLayout(Recording),
         false,
         -1,
         {"MixerIn: " + Device + ": Required destination not found."},
         [](MixerRouting&, TMixer& M) { EXPECT_TRUE(M.Active) << "open until the next Init"; }},
        {"no selector",
         NoSelectorLayout(),
         true,
         1,
         {},
         [](MixerRouting& T, TMixer&) {
             // With no selector to set, the mutes choose the source: off for line-in, on for the
             // other two.
             EXPECT_EQ(T.Values(Recording, LineIn, Mute), std::vector<DWORD>{0});
             EXPECT_EQ(T.Values(Recording, Microphone, Mute), std::vector<DWORD>{1});
             EXPECT_EQ(T.Values(Recording, Auxiliary, Mute), std::vector<DWORD>{1});
         }},
        {"unlisted source",
         UnlistedSourceLayout(),
         true,
         1,
         {"MixerIn: Set source 1 \"Line In\": Exception."},
         [](MixerRouting& T, TMixer&) {
             // Line-in is not among the selector's items, so the selector keeps its old choice.
             // The set-up still succeeds and names source 1 as current; the log line is the sign
             // that the selection failed.
             EXPECT_EQ(T.Values(Recording, 0, Mux), (std::vector<DWORD>{0, 1})) << "still the microphone";
         }},
        {"MIXER selector",
         MixerSelectorLayout(),
         true,
         1,
         {},
         [](MixerRouting& T, TMixer&) {
             // This selector type allows several items at once. Line-in is switched on as item 1,
             // and item 2, which was already on, stays on.
             EXPECT_EQ(T.Values(Recording, 0, MIXERCONTROL_CONTROLTYPE_MIXER), (std::vector<DWORD>{0, 1, 1}));
         }},
        {"rounding fader",
         RoundingFaderLayout(),
         true,
         2,
         {},
         [](MixerRouting& T, TMixer&) { EXPECT_TRUE(T.Log.Has("MixerIn: Set source 2 \"Aux\".", true)); }},
        {"mono sources",
         MonoSourcesLayout(),
         true,
         1,
         {},
         [](MixerRouting&, TMixer& M) { EXPECT_EQ(M.GetChannelCount(), 1); }},
        {"auxiliary first",
         AuxiliaryBeforeLineIn(),
         true,
         1,
         {},
         [](MixerRouting& T, TMixer& M) {
             // Line-in and auxiliary are equally welcome, and the first usable one in the mixer's
             // own order is taken. Here that is Aux at index 1, not Line In at index 2.
             EXPECT_EQ(M.GetSourceName(1), "Aux");
             EXPECT_EQ(T.Values(Recording, 0, Mux), (std::vector<DWORD>{0, 1, 0}));
         }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Use(Case.Layout);
        // Cleared after Use, so that nothing logged while the previous round's mixers were removed
        // reaches this round's expected errors.
        Log.Lines.clear();
        TMixer& M = Make();
        EXPECT_EQ(M.SetWaveIn(Bench->Card.InputDeviceId()), Case.Ok);
        EXPECT_EQ(M.CurrentSource, Case.Source);
        EXPECT_EQ(Log.Errors(), Case.Errors);
        Case.Check(*this, M);
        Mixers.clear();
        EXPECT_EQ(Bench->Mixer.AllValues(), Before);
    }
}

TEST_F(MixerRouting, OutputSideWithoutSpeakersFails) {
    Use(MissingDestinationLayout(Speakers));
    TMixer& M = Make();
    EXPECT_FALSE(M.SetWaveOut(Bench->Card.OutputDeviceId()));
    EXPECT_EQ(Log.Errors(),
              std::vector<std::string>{"MixerOut: " + Device + ": Required destination not found."});
}

TEST_F(MixerRouting, SetSourceMovesTheSelection) {
    TMixer& M = MakeOut();
    Log.Lines.clear();
    // The old source is left before the new one is taken: its volume gets the saved value back and
    // its mute goes on, and then the new source's mute goes off.
    M.SetSource(2);
    EXPECT_EQ(M.CurrentSource, 2);
    EXPECT_EQ(Log.Lines,
              (std::vector<std::pair<std::string, bool>>{{"MixerOut: Set source 2 \"CD\".", true}}));
    EXPECT_EQ(Values(Speakers, WaveSource, Volume), Before[Bench->Control(Speakers, WaveSource, Volume)]);
    EXPECT_EQ(Values(Speakers, WaveSource, Mute), std::vector<DWORD>{1});
    EXPECT_EQ(Values(Speakers, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, Mute), std::vector<DWORD>{0});

    Log.Lines.clear();
    TChangeObserver Observer(static_cast<UINT>(Bench->Mixer.MixerId()));
    M.SetSource(2);
    ProcessMessages();
    EXPECT_TRUE(Log.Lines.empty()) << "the source already selected";
    EXPECT_TRUE(Observer.Changes.empty());

    M.SetSource(7);
    M.SetSource(-2);
    EXPECT_EQ(Log.Errors(),
              (std::vector<std::string>{"MixerOut: Set source 7: Source index is out of range.",
                                        "MixerOut: Set source -2: Source index is out of range."}));
    // An index out of range is refused before anything is written, so the selection made earlier
    // stays.
    EXPECT_EQ(M.CurrentSource, 2);
}

TEST_F(MixerRouting, SetVolumeClampsRoundsAndDrivesTheSourceChannels) {
    TMixer& M = MakeIn();
    // Raw is the clamped value times 65535, rounded: 0.5 gives 32767.5 and so 32768, and 0.125
    // gives 8191.875 and so 8192. Kept is what GetVolume returns, the clamped value itself. So
    // 1e-6 is still reported although its raw value is 0, and a NaN becomes 0.
    struct TCase {
        std::int32_t Channel;
        double Value;
        DWORD Raw;
        double Kept;
        std::string Text;
    };
    const std::vector<TCase> Cases = {
        {0, 1.5, 65535, 1.0, "1"},        {0, -2, 0, 0.0, "0"},
        {1, 0.5, 32768, 0.5, "0.5"},      {1, std::nan(""), 0, 0.0, "0"},
        {0, 0.125, 8192, 0.125, "0.125"}, {0, 0.00006103515625, 4, 0.00006103515625, "0.00006103515625"},
        {1, 1e-6, 0, 1e-6, "1E-6"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        Log.Lines.clear();
        M.SetVolume(Case.Channel, Case.Value);
        EXPECT_EQ(Values(Recording, LineIn, Volume).at(Case.Channel), Case.Raw);
        EXPECT_EQ(M.GetVolume(Case.Channel), Case.Kept);
        EXPECT_EQ(Log.Lines, (std::vector<std::pair<std::string, bool>>{
                                 {"MixerIn: Set volume: Channel: " + std::to_string(Case.Channel) +
                                      ",  Value: " + Case.Text + ".",
                                  true}}));
    }
    EXPECT_EQ(Values(Recording, 0, Volume), (std::vector<DWORD>{65535, 65535}))
        << "the master is not touched";

    Log.Lines.clear();
    // Neither the line-in nor the master has a third channel, so no volume control is left to take
    // the value.
    M.SetVolume(2, 0.5);
    EXPECT_EQ(Log.Errors(), std::vector<std::string>{
                                "MixerIn: Set volume: Channel: 2,  Value: 0.5: Volume control not found."});
}

TEST_F(MixerRouting, ChannelsThatTheSourceLacksGoToTheMaster) {
    Use(MonoSourcesLayout());
    TMixer& M = MakeIn();
    // The line-in is mono here and owns channel 0 alone. Channel 1 therefore goes to the master's
    // second channel: 0.5 times 65535 rounds to 32768, while the master's first channel keeps
    // 65535.
    M.SetVolume(1, 0.5);
    EXPECT_EQ(Values(Recording, 0, Volume), (std::vector<DWORD>{65535, 32768}));
    EXPECT_EQ(M.GetVolume(1), 0.5);
    // Channel 0 belongs to the source, so 0.25 becomes 16384 there and the master stays as it was.
    // GetVolume finds each channel by the same rule.
    M.SetVolume(0, 0.25);
    EXPECT_EQ(Values(Recording, LineIn, Volume), std::vector<DWORD>{16384});
    EXPECT_EQ(M.GetVolume(0), 0.25);
    EXPECT_EQ(Values(Recording, 0, Volume), (std::vector<DWORD>{65535, 32768}));
}

// The simulated mixer is the only simulated backend, so the last driver.
TAnswerWaitCounter CountWaits() { return {MixerDrivers().Drivers().back(), TDriverKind::Simulated}; }

TEST_F(MixerRouting, SetUpTestsEveryControlItTakesInOnePass) {
    const TAnswerWaitCounter Counter = CountWaits();
    MakeOut();
    EXPECT_EQ(Counter.Waits(), 2) << "one wait for each of the two patterns";
    TMixer& In = MakeIn();
    // The counter is never reset here, so the figures are running totals: 2 after the output side,
    // 4 after the input side and 6 after the change of source.
    EXPECT_EQ(Counter.Waits(), 4);
    In.SetSource(2);
    EXPECT_EQ(In.CurrentSource, 2);
    EXPECT_EQ(Counter.Waits(), 6) << "a new source's volume is tested once";
    EXPECT_EQ(Values(Recording, Auxiliary, Volume), (std::vector<DWORD>{65535, 0}))
        << "the capture keeps the test's second pattern";
    EXPECT_TRUE(Log.Errors().empty());
}

TEST_F(MixerRouting, ControlDefendedAtTheSetUpIsFoundAndTheOthersTaken) {
    const DWORD Held = Bench->Control(Speakers, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, Mute);
    // The defender holds the very value the set-up wants for this mute. The set-up fails all the
    // same, because it needs to hold the control itself and not just find it set correctly.
    ASSERT_EQ(Bench->Mixer.Defend(Held, {1}), MMSYSERR_NOERROR);
    const TAnswerWaitCounter Counter = CountWaits();
    TMixer& M = Make();
    EXPECT_FALSE(M.SetWaveOut(Bench->Card.OutputDeviceId()));
    EXPECT_EQ(Counter.Waits(), 2);
    // Set to the name of the control that stopped the set-up, so that a caller can say which one
    // is taken.
    EXPECT_EQ(M.HeldControl, "Mute");
    EXPECT_EQ(Log.Errors(), (std::vector<std::string>{
                                "MixerOut: CaptureControl: Captured by another process.",
                                "MixerOut: " + Device + ": \"Mute\" <MUTE> | UNIFORM | Multi= 0 ID= " +
                                    std::to_string(Held) + ": Can not capture control."}));
    // What came before it was taken (the wave source selected); the defended
    // mute holds its defender's value.
    EXPECT_EQ(Values(Speakers, 0, Volume), (std::vector<DWORD>{65535, 65535}));
    EXPECT_EQ(Values(Speakers, 0, Mute), std::vector<DWORD>{0});
    EXPECT_EQ(M.CurrentSource, 0);
    EXPECT_EQ(Values(Speakers, WaveSource, Mute), std::vector<DWORD>{0});
    EXPECT_EQ(Values(Speakers, MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, Mute), std::vector<DWORD>{1});
    EXPECT_EQ(Bench->Mixer.Values(Held), std::vector<DWORD>{1});
    // The order matters: the mixer gives its controls back, then the defender stops, and last the
    // mute returns to its first value. Written any earlier, that value would be answered by the
    // defender with its 1.
    Mixers.clear();
    Bench->Mixer.StopDefending(Held);
    Bench->Mixer.ChangeFromOutside(Held, Before[Held]);
}

TEST_F(MixerRouting, AMixerThatRefusesATestWriteAsAllocatedBelongsToAnotherProcess) {
    const TAnswerWaitCounter Counter = CountWaits();
    // Hits the first write of the test pass, pattern 0 of the master volume. This code ends the
    // whole pass, unlike MMSYSERR_INVALPARAM, which takes out just its own entry.
    Bench->Mixer.Faults()[TMixerCall::SetControlDetails].FailOnce(MMSYSERR_ALLOCATED, 1);
    TMixer& M = Make();
    EXPECT_FALSE(M.SetWaveOut(Bench->Card.OutputDeviceId()));
    // The refused control is taken as it fails (here it does not fail
    // again); the next one, whose test was cut short, counts as held.
    EXPECT_EQ(Log.Errors(),
              (std::vector<std::string>{
                  "MixerOut: IsCaptured: Set Check Details 0: Unknown mixer error",
                  "MixerOut: CaptureControl: Captured by another process.",
                  "MixerOut: " + Device +
                      ": \"Master Mute\" <MUTE> | UNIFORM | Multi= 0 ID= 2: Can not capture control."}));
    EXPECT_EQ(M.HeldControl, "Master Mute");
    EXPECT_EQ(Counter.Waits(), 0) << "nothing written, nothing to wait for";
    Bench->Mixer.Faults().Clear();
}

TEST_F(MixerRouting, WithoutACurrentSourceTheMasterIsDriven) {
    for (DWORD Source : {LineIn, Auxiliary}) {
        const DWORD Id = Bench->Control(Recording, Source, Volume);
        // Defended at their present values, so the controls match the saved state again when the
        // test ends.
        Bench->Mixer.Defend(Id, Bench->Mixer.Values(Id));
    }
    const TAnswerWaitCounter Counter = CountWaits();
    // The set-up succeeds without a source: MakeIn expects true, and the log has no error. A
    // caller has to look at CurrentSource to notice.
    TMixer& M = MakeIn();
    EXPECT_EQ(M.CurrentSource, -1) << "both candidates are defended by another program";
    // The line's volume is tested in the pass (two waits), the auxiliary's in
    // a test of its own, whose first pattern its defender already answers.
    EXPECT_EQ(Counter.Waits(), 3);
    EXPECT_TRUE(Log.Errors().empty());
    EXPECT_EQ(M.GetChannelCount(), 2);
    // With no source selected, reading and setting the volume go to the master, which the set-up
    // left at 65535, that is 1.0.
    EXPECT_EQ(M.GetVolume(0), 1.0) << "the master after the set-up";
    M.SetVolume(1, 0.25);
    EXPECT_EQ(Values(Recording, 0, Volume), (std::vector<DWORD>{65535, 16384}));
    EXPECT_EQ(M.GetVolume(1), 0.25);
    for (DWORD Source : {LineIn, Auxiliary})
        Bench->Mixer.StopDefending(Bench->Control(Recording, Source, Volume));
}

TEST_F(MixerRouting, WithoutAnyVolumeNothingIsFound) {
    Use(MissingDestinationLayout(Recording));
    TMixer& M = Make();
    EXPECT_FALSE(M.SetWaveIn(Bench->Card.InputDeviceId()));
    Log.Lines.clear();
    EXPECT_EQ(M.GetVolume(0), 0.0);
    // No volume gives a count of 0 without a word in the log. The single error expected below
    // comes from GetVolume, which also returns 0.
    EXPECT_EQ(M.GetChannelCount(), 0);
    EXPECT_EQ(Log.Errors(), std::vector<std::string>{"MixerIn: GetVolume: Volume control not found."});
}

TEST_F(MixerRouting, SecondMixerOnTheSameCardCannotTakeTheSpeakers) {
    MakeOut();
    Log.Lines.clear();
    TMixer& Second = Make();
    // The first mixer defends its master volume, so the second one is refused at the first control
    // it wants and goes no further, although both belong to the same process.
    EXPECT_FALSE(Second.SetWaveOut(Bench->Card.OutputDeviceId()));
    EXPECT_EQ(Log.Errors(),
              (std::vector<std::string>{
                  "MixerOut: CaptureControl: Captured by another process.",
                  "MixerOut: " + Device +
                      ": \"Master Volume\" <VOLUME> || Multi= 0 ID= 1: Can not capture control."}));
}

TEST_F(MixerRouting, SetUpFailuresNameTheirStep) {
    struct TCase {
        // Nth counts the calls of that kind within SetWaveIn or SetWaveOut, starting from 1. An
        // additional mixer call in the set-up moves these numbers.
        TMixerCall Call;
        std::uint32_t Nth;
        bool Input;
        std::vector<std::string> Errors;
    };
    const std::string Out = "MixerOut: " + Device + ": ";
    const std::string Code = "MMSYSERR_INVALPARAM";
    // Counted on from the 14 test writes, write 15 captures the master volume, 16 and 17 set its
    // two channels, 18 captures the master mute and 19 sets it. The seven tested controls are the
    // master volume and mute, the wave volume and the mutes of the four sources. For line
    // information and line controls, call 1 is for the destination and call 2 for its first
    // source.
    const std::vector<TCase> Cases = {
        {TMixerCall::GetID, 1, false, {"MixerOut: SetWaveOut 0: GetMixID: " + Code}},
        {TMixerCall::Open, 1, false, {"MixerOut: Set device 0: Open: " + Code}},
        {TMixerCall::GetDevCaps, 1, false, {"MixerOut: Set device 0: Caps: " + Code}},
        {TMixerCall::GetLineInfo, 1, false, {Out + "DstLineInfo: Destination 0: " + Code}},
        {TMixerCall::GetLineControls,
         1,
         false,
         {Out + "DstCtrlsAll: \"Speakers\": [WAVEOUT] <DST_SPEAKERS> Ch= 2 Ctrls= 2: " + Code}},
        {TMixerCall::GetLineInfo, 2, false, {Out + "SrcLineInfo 0: " + Code}},
        {TMixerCall::GetLineControls,
         2,
         false,
         {Out + "SrcCtrlsAll: \"Wave Output\": [WAVEOUT] <SRC_WAVEOUT> Ch= 2 Ctrls= 2: " + Code}},
        // The writes of SetWaveOut: the two patterns of one capture test pass
        // over its seven controls (14), then the master volume's capture and
        // its two channels, the master mute's capture and its value.
        {TMixerCall::SetControlDetails,
         16,
         false,
         {"MixerOut: SetValue: Set Current Details: " + Code,
          Out +
              "Can not set volume for channel 0 for control: \"Master Volume\" <VOLUME> || Multi= 0 ID= 1."}},
        {TMixerCall::SetControlDetails,
         19,
         false,
         {"MixerOut: SetValue: Set Current Details: " + Code,
          Out + "Can not set value for control: \"Master Mute\" <MUTE> | UNIFORM | Multi= 0 ID= 2."}},
        // Reads of SetWaveIn before its test pass: the recording volume's
        // saved value, then the selector's item names.
        {TMixerCall::GetControlDetails,
         2,
         true,
         {"MixerIn: " + Device +
          ": DstCtrlDetListText: \"Recording Source\" <MUX> | MULTIPLE  UNIFORM | Multi= 3 ID= 12: " + Code}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Errors.back());
        Log.Lines.clear();
        TMixer& M = Make();
        Bench->Mixer.Faults()[Case.Call].FailOnce(MMSYSERR_INVALPARAM, Case.Nth);
        EXPECT_FALSE(Case.Input ? M.SetWaveIn(Bench->Card.InputDeviceId())
                                : M.SetWaveOut(Bench->Card.OutputDeviceId()));
        EXPECT_EQ(Log.Errors(), Case.Errors);
        // Cleared before the mixer goes, so that giving the controls back cannot run into a fault.
        Bench->Mixer.Faults().Clear();
        Mixers.clear();
        // A set-up that stopped halfway has to give back whatever it had written, including the
        // test patterns on controls it never came to capture.
        EXPECT_EQ(Bench->Mixer.AllValues(), Before);
    }
}

TEST_F(MixerRouting, SetSourceFailuresEndTheMove) {
    // Source is the expected CurrentSource after the failure. SetSource returns nothing, so this
    // and the log are what a caller can see of it.
    struct TCase {
        std::uint32_t Nth;
        std::int32_t Source;
        std::vector<std::string> Errors;
    };
    const std::string Code = "MMSYSERR_INVALPARAM";
    // Writes of SetSource(2): the capture test (2), leaving the old volume,
    // muting the old source, unmuting the new one, the capture.
    const std::vector<TCase> Cases = {
        {3,
         0,
         {"MixerOut: LeaveControl: Set Saved Details: " + Code,
          "MixerOut: Set source 2 \"CD\": Can not leave source Volume \"Wave\"."}},
        {4,
         0,
         {"MixerOut: SetValue: Set Current Details: " + Code,
          "MixerOut: Set source 2 \"CD\": Can not set source Mute \"Wave\"."}},
        {5,
         2,
         {"MixerOut: SetValue: Set Current Details: " + Code,
          "MixerOut: Set source 2 \"CD\": Can not set line Mute."}},
        {6,
         2,
         {"MixerOut: CaptureControl: Set Current Details: " + Code,
          "MixerOut: Set source 2 \"CD\": Can not capture Volume."}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Nth);
        // Set up completely before the fault is armed, so that write 1 is the first test pattern
        // on the new source's volume.
        TMixer& M = MakeOut();
        Log.Lines.clear();
        Bench->Mixer.Faults()[TMixerCall::SetControlDetails].FailOnce(MMSYSERR_INVALPARAM, Case.Nth);
        M.SetSource(2);
        EXPECT_EQ(M.CurrentSource, Case.Source);
        EXPECT_EQ(Log.Errors(), Case.Errors);
        Bench->Mixer.Faults().Clear();
        Mixers.clear();
        EXPECT_EQ(Bench->Mixer.AllValues(), Before);
    }
}

}  // namespace
