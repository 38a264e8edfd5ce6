/*
 * Exercises the component that remembers a mixer control's value, tests whether somebody holds the
 * control, takes it, defends it and gives it back, all against a simulated mixer. A test opens a
 * component, adds controls by ID, which saves their values, and then captures or sets them;
 * leaving the control, Init or destroying the component writes the saved values back. Another
 * holder is recognised by its behaviour: a test pattern is written, and values that then read back
 * differently mean somebody answered. Change notifications arrive as window messages, so tests
 * call ProcessMessages before they look at a defence it triggers. At the end the fixture compares
 * the mixer's values with those read at the start, unless a test switches that off.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "uAnswerWaitCounter.h"
#include "uMixerControls.h"
#include "uMixerTestBench.h"

using namespace mixertest;

namespace {

// Opens the mixer itself, as TMixer does before it adds controls.
class TTestControls : public TMixerControls {
  public:
    explicit TTestControls(TMessageCallback Log) : TMixerControls(nullptr, std::move(Log)) {
        // The component puts this name in front of its log texts, so the expected lines below
        // begin with "Mixer: ".
        LogName = "Mixer";
    }

    // Passing Handle() with CALLBACK_WINDOW makes the mixer send its change notifications to this
    // component's window, which its defence depends on. The device fields are set after a
    // successful open; a failure leaves them as they were and keeps just the code in LastResult.
    bool Open(UINT MixerId) {
        HMIXER Opened = 0;
        LastResult = mixerOpen(&Opened, MixerId, Handle(), 0, CALLBACK_WINDOW);
        if (LastResult != MMSYSERR_NOERROR) return false;
        DeviceHandle = Opened;
        Active = true;
        DeviceIndex = static_cast<std::int32_t>(MixerId);
        return true;
    }
};

class MixerControls : public ::testing::Test {
  protected:
    explicit MixerControls(const TSimMixerLayout& Layout = StandardMixerLayout())
        : Bench(Layout), MixerId(static_cast<UINT>(Bench.Mixer.MixerId())), Before(Bench.Mixer.AllValues()) {}

    // Every control the component changed holds its saved value once the
    // components are gone, unless another program changed it.
    void TearDown() override {
        // The components must go before the comparison, because their destruction is what writes
        // the saved values back.
        Components.clear();
        if (ExpectRestored) {
            EXPECT_EQ(Bench.Mixer.AllValues(), Before);
        }
    }

    // A failed open marks the test as failed but still returns the component. The reference stays
    // good while further components are added, since the vector holds pointers, and ends with
    // Components.clear().
    TTestControls& Make() {
        Components.push_back(std::make_unique<TTestControls>(Log.Sink()));
        EXPECT_TRUE(Components.back()->Open(MixerId));
        return *Components.back();
    }

    // Looks the control up on the fixture's own mixer, so it does not suit a component opened on a
    // second bench. Returns the entry's index, counted from 0 within each component, or -1 when
    // AddControl fails.
    std::int32_t Add(TTestControls& Controls, DWORD ControlID) {
        const TControlRecord Record = FindControlRecord(MixerId, ControlID);
        return Controls.AddControl(Record.Control, static_cast<std::int32_t>(Record.Channels));
    }

    // The order of these members matters: MixerId and Before are initialised from Bench, and
    // destruction in reverse order removes the components while the log and the bench they use
    // still exist.
    TMixerBench Bench;
    UINT MixerId;
    std::map<DWORD, std::vector<DWORD>> Before;
    TLogLines Log;
    std::vector<std::unique_ptr<TTestControls>> Components;
    // A test clears this when an outside change is meant to outlast the component.
    bool ExpectRestored = true;
};

TEST_F(MixerControls, OwnWriteIsNotDefendedAndFiresTheChangeEventOnce) {
    TTestControls& C = Make();
    int Changes = 0;
    C.OnMixerChange = [&](void* Sender) {
        EXPECT_EQ(Sender, &C);
        ++Changes;
    };
    const DWORD Id = Bench.Control(Speakers, WaveSource, Volume);
    const std::int32_t Index = Add(C, Id);
    ASSERT_EQ(Index, 0);
    ASSERT_TRUE(C.CaptureControl(Index));
    EXPECT_EQ(Changes, 0) << "capturing is not a change of this component's";

    // Created after the capture, so that its list starts with the SetValue below and leaves out
    // the writes of the capture test.
    TChangeObserver Observer(MixerId);
    ASSERT_TRUE(C.SetValue(Index, 1, 0, 1234));
    // This also delivers what the capture's own writes left in the queue; those notifications must
    // not raise the count either.
    ProcessMessages();
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Observer.Changes, std::vector<DWORD>{Id}) << "no write follows the component's own";
    // SetValue changes one channel and keeps the rest: channel 1 becomes 1234 while channel 0
    // still holds its initial 40960.
    EXPECT_EQ(Bench.Mixer.Values(Id), (std::vector<DWORD>{40960, 1234}));
    EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(MixerControls, AnotherProgramsChangeIsUndoneAndFiresTheChangeEventOnce) {
    TTestControls& C = Make();
    int Changes = 0;
    C.OnMixerChange = [&](void*) { ++Changes; };
    const DWORD Id = Bench.Control(Speakers, WaveSource, Volume);
    ASSERT_TRUE(C.CaptureControl(Add(C, Id)));

    TChangeObserver Observer(MixerId);
    ASSERT_EQ(Bench.Mixer.ChangeFromOutside(Id, {5, 6}), MMSYSERR_NOERROR);
    // The defence runs while the change notification is handled, so the outside values 5 and 6
    // stand until the messages are processed.
    ProcessMessages();
    EXPECT_EQ(Bench.Mixer.Values(Id), (std::vector<DWORD>{40960, 40960}));
    EXPECT_EQ(Changes, 1);
    // The defending write raises a notification of its own. If the component took that one for an
    // outside change it would answer again, and the list would grow beyond two entries.
    EXPECT_EQ(Observer.Changes, (std::vector<DWORD>{Id, Id})) << "the outside change, then one defence";
}

TEST_F(MixerControls, ChangeOfAControlThatIsNotCapturedIsLeftAlone) {
    TTestControls& C = Make();
    int Changes = 0;
    C.OnMixerChange = [&](void*) { ++Changes; };
    const DWORD Id = Bench.Control(Speakers, WaveSource, Volume);
    ASSERT_EQ(Add(C, Id), 0);
    ASSERT_EQ(Bench.Mixer.ChangeFromOutside(Id, {5, 6}), MMSYSERR_NOERROR);
    ProcessMessages();
    EXPECT_EQ(Bench.Mixer.Values(Id), (std::vector<DWORD>{5, 6}));
    EXPECT_EQ(Changes, 0);
    // The component never wrote to this control, so it has nothing to give back, and the 5 and 6
    // from outside rightly differ from the values at the start.
    ExpectRestored = false;
}

// The mute is held at 0, which the first test pattern does not disturb: the
// second one catches it.
const std::vector<std::pair<DWORD, DWORD>> HeldControls = {
    {Speakers, Mute}, {WaveSource, Volume}, {Recording, Mux}};

// The first number of a pair is a destination, except for WaveSource, which is a source line below
// Speakers. Source 0 stands for the destination's own line, so {Speakers, Mute} finds the master
// mute.
DWORD HeldControl(const TMixerBench& Bench, const std::pair<DWORD, DWORD>& Held) {
    if (Held.first == WaveSource) return Bench.Control(Speakers, WaveSource, Held.second);
    return Bench.Control(Held.first, 0, Held.second);
}

// Both components live in one process, yet the refusal speaks of another process: the test sees
// that the values come back, not who wrote them.
TEST_F(MixerControls, SecondComponentCannotCaptureWhatTheFirstHolds) {
    for (const auto& Held : HeldControls) {
        const DWORD Id = HeldControl(Bench, Held);
        SCOPED_TRACE(Id);
        TTestControls& First = Make();
        TTestControls& Second = Make();
        ASSERT_TRUE(First.CaptureControl(Add(First, Id)));
        // Read after the first capture, so the later comparison shows that the failed attempt left
        // no test pattern behind.
        const std::vector<DWORD> Kept = Bench.Mixer.Values(Id);
        Log.Lines.clear();
        EXPECT_FALSE(Second.CaptureControl(Add(Second, Id)));
        EXPECT_EQ(Log.Errors(),
                  std::vector<std::string>{"Mixer: CaptureControl: Captured by another process."});
        EXPECT_EQ(Bench.Mixer.Values(Id), Kept);
        // The first component holds the control as long as it lives. Removing both here gives the
        // value back for the check and lets the next control start with no holder.
        Components.clear();
        EXPECT_EQ(Bench.Mixer.AllValues(), Before);
    }
}

TEST_F(MixerControls, ControlDefendedByAnotherProgramIsNotTaken) {
    for (const auto& Held : HeldControls) {
        const DWORD Id = HeldControl(Bench, Held);
        SCOPED_TRACE(Id);
        // Defending the control at its present values keeps it equal to the values at the start,
        // so the check at the end of the round stays valid.
        ASSERT_EQ(Bench.Mixer.Defend(Id, Bench.Mixer.Values(Id)), MMSYSERR_NOERROR);
        TTestControls& C = Make();
        const std::int32_t Index = Add(C, Id);
        // IsCaptured reports a control held by anybody, not just by this component. Here it
        // answers true for an entry that this component has not captured.
        EXPECT_TRUE(C.IsCaptured(Index));
        EXPECT_FALSE(C.CaptureControl(Index));
        EXPECT_TRUE(Log.Has("Mixer: CaptureControl: Captured by another process.", false));
        Components.clear();
        Bench.Mixer.StopDefending(Id);
        EXPECT_EQ(Bench.Mixer.AllValues(), Before);
    }
}

TEST_F(MixerControls, OnePassTestsEveryEntryWithOneWaitPerPattern) {
    // The simulated mixer is the only simulated backend, so the last driver.
    TAnswerWaitCounter Counter(MixerDrivers().Drivers().back(), TDriverKind::Simulated);
    const std::vector<DWORD> Ids = {Bench.Control(Speakers, 0, Volume), Bench.Control(Speakers, 0, Mute),
                                    Bench.Control(Speakers, WaveSource, Volume),
                                    Bench.Control(Speakers, WaveSource, Mute)};
    // The mute is defended at 0, which only the second pattern disturbs; the
    // volume is disturbed by the first.
    ASSERT_EQ(Bench.Mixer.Defend(Ids[1], {0}), MMSYSERR_NOERROR);
    // Defended at 40960 on both channels, which differs from what the first pattern writes, so
    // this entry is already recognised after the first wait.
    ASSERT_EQ(Bench.Mixer.Defend(Ids[2], Bench.Mixer.Values(Ids[2])), MMSYSERR_NOERROR);
    TTestControls& C = Make();
    std::vector<std::int32_t> Indices;
    for (DWORD Id : Ids) Indices.push_back(Add(C, Id));
    EXPECT_EQ(C.TestCaptures(Indices), (std::vector<bool>{false, true, true, false}));
    // Four entries tested one by one could need up to eight waits. The pass writes a pattern to
    // its entries, waits once for them all, and then does the same with the second pattern.
    EXPECT_EQ(Counter.Waits(), 2);
    // The pass does not restore a free control: the stereo volume is left at 65535 and 0, and the
    // free mute below at 1. The caller must capture the entry or give it back afterwards.
    EXPECT_EQ(Bench.Mixer.Values(Ids[0]), (std::vector<DWORD>{65535, 0})) << "the second pattern";
    EXPECT_EQ(Bench.Mixer.Values(Ids[3]), std::vector<DWORD>{1});
    EXPECT_TRUE(Log.Lines.empty());

    // A failed test takes its entry out of the pass; the others go on.
    Bench.Mixer.Faults()[TMixerCall::SetControlDetails].FailOnce(MMSYSERR_INVALPARAM, 1);
    // The failing call is the first write of the pass, which is pattern 0 of the first entry. That
    // entry's result is false, the same as for a free control, so the log is what tells the two
    // apart.
    EXPECT_EQ(C.TestCaptures(Indices), (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(Log.Errors(),
              std::vector<std::string>{"Mixer: IsCaptured: Set Check Details 0: MMSYSERR_INVALPARAM"});
    // A captured entry counts as held without a test; nothing left to test, no wait.
    ASSERT_TRUE(C.CaptureTested(Indices[0], false));
    // The pass with the fault also waited, so the count has to start again from 0 before the next
    // check.
    Counter.Reset();
    EXPECT_EQ(C.TestCaptures({Indices[0]}), std::vector<bool>{true});
    EXPECT_EQ(Counter.Waits(), 0);
    Components.clear();
    for (DWORD Id : {Ids[1], Ids[2]}) Bench.Mixer.StopDefending(Id);
}

TEST_F(MixerControls, LeavingGivesTheSavedValueBackAndCapturingAgainWorks) {
    TTestControls& C = Make();
    const DWORD Id = Bench.Control(Speakers, 0, Volume);
    const std::int32_t Index = Add(C, Id);
    ASSERT_TRUE(C.CaptureControl(Index));
    ASSERT_TRUE(C.SetValue(Index, 0, 0, 100));
    ASSERT_TRUE(C.LeaveControl(Index));
    // The value given back is the one saved when the control was added, not the 100 written while
    // it was held.
    EXPECT_EQ(Bench.Mixer.Values(Id), Before[Id]);
    EXPECT_FALSE(C.IsCaptured(Index));
    // Leaving keeps the entry and its saved value, so the same index can be captured again without
    // another AddControl. TearDown then checks that this second capture is given back as well.
    EXPECT_TRUE(C.CaptureControl(Index));
    EXPECT_TRUE(C.IsCaptured(Index));
}

TEST_F(MixerControls, InitGivesBackInReverseOrderAndClosesTheMixer) {
    TTestControls& C = Make();
    const std::vector<DWORD> Ids = {Bench.Control(Speakers, 0, Volume), Bench.Control(Speakers, 0, Mute),
                                    Bench.Control(Speakers, WaveSource, Volume)};
    for (DWORD Id : Ids) {
        const std::int32_t Index = Add(C, Id);
        ASSERT_TRUE(C.CaptureControl(Index));
        ASSERT_TRUE(C.SetValue(Index, 0, 0, 1));
    }
    // Kept because the handle is needed after Init, to show that the mixer has really been closed.
    const HMIXER Opened = C.DeviceHandle;
    TChangeObserver Observer(MixerId);
    C.Init();
    ProcessMessages();
    // One write for each entry, the last captured first. The observer was created after the
    // captures and the SetValue calls, so nothing else is in the list.
    EXPECT_EQ(Observer.Changes, (std::vector<DWORD>{Ids[2], Ids[1], Ids[0]}));
    EXPECT_EQ(Bench.Mixer.AllValues(), Before);
    EXPECT_FALSE(C.Active);
    EXPECT_EQ(C.DeviceIndex, -1);
    EXPECT_EQ(mixerClose(Opened), MMSYSERR_INVALHANDLE) << "already closed";
    EXPECT_FALSE(C.CheckIndex(0, "LeaveControl")) << "the entries are forgotten";

    Log.Lines.clear();
    // A second Init on a closed component finds no entries and no open mixer, and neither writes
    // nor logs.
    C.Init();
    EXPECT_TRUE(Log.Lines.empty());
    EXPECT_EQ(C.DeviceIndex, -1);
}

TEST_F(MixerControls, UncapturedControlWrittenBySetValueIsGivenBackToo) {
    TTestControls& C = Make();
    const DWORD Id = Bench.Control(Speakers, WaveSource, Mute);
    const std::int32_t Index = Add(C, Id);
    // The write itself obliges the component to restore the control. Giving back does not depend
    // on a capture, so Init below returns the mute to its saved value.
    ASSERT_TRUE(C.SetValue(Index, 0, 0, 1));
    EXPECT_EQ(Bench.Mixer.Values(Id), std::vector<DWORD>{1});
    C.Init();
    EXPECT_EQ(Bench.Mixer.Values(Id), Before[Id]);
}

TEST_F(MixerControls, IndexChecksNameTheirCaller) {
    TTestControls& C = Make();
    Add(C, Bench.Control(Speakers, 0, Volume));
    Add(C, Bench.Control(Speakers, 0, Mute));
    EXPECT_FALSE(C.CheckIndex(5, "SetValue"));
    // Entry 0 is a stereo volume, so its channels are 0 and 1 and channel 2 is refused. Entry 1 is
    // a mute with a single value, so item 1 is refused in the next call.
    EXPECT_FALSE(C.SetValue(0, 2, 0, 1));
    EXPECT_FALSE(C.SetValue(1, 0, 1, 1));
    // A bad index gives false, which on its own would read as a free control. The log line makes
    // the difference.
    EXPECT_FALSE(C.IsCaptured(-1));
    EXPECT_FALSE(C.LeaveControl(2));
    EXPECT_EQ(Log.Errors(),
              (std::vector<std::string>{"Mixer: SetValue: Control index 5 is out of range.",
                                        "Mixer: SetValue: Channel index is out of range.",
                                        "Mixer: SetValue: Item index is out of range.",
                                        "Mixer: IsCaptured: Control index -1 is out of range.",
                                        "Mixer: LeaveControl: Control index 2 is out of range."}));
}

TEST_F(MixerControls, ErrorTextNamesTheMixerCodes) {
    TTestControls& C = Make();
    // GetErrorText works from LastResult alone, so the test sets the codes directly. Code 0 gives
    // an empty text, and codes without a name of their own share one general text.
    const std::vector<std::pair<MMRESULT, std::string>> Names = {
        {0, ""},
        {MMSYSERR_BADDEVICEID, "MMSYSERR_BADDEVICEID"},
        {MMSYSERR_NOTENABLED, "Unknown mixer error"},
        {MMSYSERR_INVALHANDLE, "MMSYSERR_INVALHANDLE"},
        {MMSYSERR_NODRIVER, "MMSYSERR_NODRIVER"},
        {MMSYSERR_NOMEM, "Unknown mixer error"},
        {MMSYSERR_INVALFLAG, "MMSYSERR_INVALFLAG"},
        {MMSYSERR_INVALPARAM, "MMSYSERR_INVALPARAM"},
        {MIXERR_INVALLINE, "MIXERR_INVALLINE"},
        {MIXERR_INVALCONTROL, "MIXERR_INVALCONTROL"},
        {MIXERR_INVALVALUE, "MIXERR_INVALVALUE"}};
    for (const auto& [Code, Name] : Names) {
        C.LastResult = Code;
        EXPECT_EQ(C.GetErrorText(), Name) << Code;
    }
}

TEST_F(MixerControls, FaultsAreLoggedWithTheStepAndTheCodeName) {
    // Nth counts calls of that kind from the moment the fault is set. This happens after Add, so
    // the read that saves the control's value is not counted.
    struct TCase {
        TMixerCall Call;
        std::uint32_t Nth;
        std::function<void(TTestControls&, std::int32_t)> Act;
        std::string Line;
    };
    // Captured, with the notification of the capture's own write delivered.
    const auto Captured = [](TTestControls& C, std::int32_t Index) {
        ASSERT_TRUE(C.CaptureControl(Index));
        ProcessMessages();
    };
    // The counts follow the steps of a capture. The first read fetches the current values and the
    // second asks what became of a pattern. Writes 1 and 2 are the two test patterns, and write 3
    // is the capture putting the current values back.
    const std::vector<TCase> Cases = {
        {TMixerCall::GetControlDetails, 1,
         [](TTestControls& C, std::int32_t Index) { EXPECT_FALSE(C.IsCaptured(Index)); },
         "Mixer: IsCaptured: Get Current Details: MMSYSERR_INVALPARAM"},
        {TMixerCall::SetControlDetails, 1,
         [](TTestControls& C, std::int32_t Index) { EXPECT_FALSE(C.IsCaptured(Index)); },
         "Mixer: IsCaptured: Set Check Details 0: MMSYSERR_INVALPARAM"},
        {TMixerCall::SetControlDetails, 2,
         [](TTestControls& C, std::int32_t Index) { EXPECT_FALSE(C.IsCaptured(Index)); },
         "Mixer: IsCaptured: Set Check Details 1: MMSYSERR_INVALPARAM"},
        {TMixerCall::GetControlDetails, 2,
         [](TTestControls& C, std::int32_t Index) { EXPECT_FALSE(C.IsCaptured(Index)); },
         "Mixer: IsCaptured: Get Query Details: MMSYSERR_INVALPARAM"},
        {TMixerCall::SetControlDetails, 3,
         [](TTestControls& C, std::int32_t Index) {
             EXPECT_FALSE(C.CaptureControl(Index));
             // The entry is marked as captured before the write that fails, so IsCaptured answers
             // true although CaptureControl returned false.
             EXPECT_TRUE(C.IsCaptured(Index)) << "held from the failed write on";
         },
         "Mixer: CaptureControl: Set Current Details: MMSYSERR_INVALPARAM"},
        {TMixerCall::SetControlDetails, 1,
         [](TTestControls& C, std::int32_t Index) {
             bool Fired = false;
             C.OnMixerChange = [&](void*) { Fired = true; };
             EXPECT_FALSE(C.SetValue(Index, 0, 0, 7));
             // The change event belongs to a write that succeeded; a failed SetValue must stay
             // silent.
             EXPECT_FALSE(Fired);
         },
         "Mixer: SetValue: Set Current Details: MMSYSERR_INVALPARAM"},
    };
    const DWORD Id = Bench.Control(Speakers, WaveSource, Volume);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Line);
        TTestControls& C = Make();
        const std::int32_t Index = Add(C, Id);
        Log.Lines.clear();
        Bench.Mixer.Faults()[Case.Call].FailOnce(MMSYSERR_INVALPARAM, Case.Nth);
        Case.Act(C, Index);
        EXPECT_EQ(Log.Errors(), std::vector<std::string>{Case.Line});
        // Removed before the component is destroyed, so that no fault can hit the writes that give
        // the control back.
        Bench.Mixer.Faults().Clear();
        Components.clear();
        EXPECT_EQ(Bench.Mixer.AllValues(), Before);
    }

    // Faults that hit a captured control.
    const std::vector<TCase> HeldCases = {
        {TMixerCall::SetControlDetails, 1,
         [](TTestControls& C, std::int32_t Index) { EXPECT_FALSE(C.LeaveControl(Index)); },
         "Mixer: LeaveControl: Set Saved Details: MMSYSERR_INVALPARAM"},
        {TMixerCall::GetControlDetails, 1,
         [this](TTestControls&, std::int32_t) {
             Bench.Mixer.ChangeFromOutside(Bench.Control(Speakers, WaveSource, Volume), {5, 6});
             ProcessMessages();
         },
         "Mixer: OnChange: Get Query Details: MMSYSERR_INVALPARAM"},
        {TMixerCall::SetControlDetails, 1,
         [this](TTestControls& C, std::int32_t) {
             bool Fired = false;
             C.OnMixerChange = [&](void*) { Fired = true; };
             Bench.Mixer.ChangeFromOutside(Bench.Control(Speakers, WaveSource, Volume), {5, 6});
             ProcessMessages();
             EXPECT_FALSE(Fired);
         },
         "Mixer: OnChange: Set Current Details: MMSYSERR_INVALPARAM"},
        {TMixerCall::Close, 1,
         [](TTestControls& C, std::int32_t) {
             // The first Init gives the controls back and resets DeviceIndex, but Active stays
             // true because the mixer is still open. The second Init sees this and tries the close
             // again, now without a fault.
             C.Init();
             EXPECT_TRUE(C.Active) << "a failed close keeps the mixer open";
             EXPECT_EQ(C.DeviceIndex, -1);
             C.Init();
             EXPECT_FALSE(C.Active);
         },
         "Mixer: Init: Can not Close: MMSYSERR_INVALPARAM."},
    };
    for (const TCase& Case : HeldCases) {
        SCOPED_TRACE(Case.Line);
        TTestControls& C = Make();
        const std::int32_t Index = Add(C, Id);
        // Capturing also delivers the pending notifications here. Left in the queue, they could
        // use up the fault in OnChange before the case makes its own change.
        Captured(C, Index);
        Log.Lines.clear();
        Bench.Mixer.Faults()[Case.Call].FailOnce(MMSYSERR_INVALPARAM, Case.Nth);
        Case.Act(C, Index);
        EXPECT_EQ(Log.Errors(), std::vector<std::string>{Case.Line});
        Bench.Mixer.Faults().Clear();
        Components.clear();
        // This holds after a failed LeaveControl or a failed defence too: the entry still counts
        // as changed, and destroying the component writes the saved value once more.
        EXPECT_EQ(Bench.Mixer.AllValues(), Before);
    }
}

TEST_F(MixerControls, FailedAddKeepsItsEntry) {
    TTestControls& C = Make();
    Bench.Mixer.Faults()[TMixerCall::GetControlDetails].FailOnce(MIXERR_INVALCONTROL);
    EXPECT_EQ(Add(C, Bench.Control(Speakers, WaveSource, Volume)), -1);
    EXPECT_EQ(Log.Errors(),
              std::vector<std::string>{"Mixer: AddControl: Get Saved Details: MIXERR_INVALCONTROL, "
                                       "Control info: \"Volume\" <VOLUME> || Multi= 0 ID= 3"});
    // The index is 1 because the failed add still occupies entry 0. Indices therefore count
    // attempts, not successes.
    EXPECT_EQ(Add(C, Bench.Control(Speakers, WaveSource, Mute)), 1);
    EXPECT_TRUE(C.CheckIndex(0, "CaptureControl"));
}

TSimMixerLayout WithSingleItemSelector() {
    TSimMixerLayout Layout = StandardMixerLayout();
    // The recording line's second control is its selector; it is cut down to a single item, which
    // is also the selected one.
    TSimControlLayout& Selector = Layout.Destination(Recording)->Line.Controls[1];
    Selector.Items = {1};
    Selector.Initial = {1};
    return Layout;
}

TEST_F(MixerControls, MuxSetsOneItemAloneAndMixerKeepsTheOthers) {
    constexpr DWORD MixerType = MIXERCONTROL_CONTROLTYPE_MIXER;
    // A MUX allows one selected item, so choosing item 2 gives 0, 0, 1. A MIXER selector keeps the
    // others: it starts with item 2 on, so setting item 0 gives 1, 0, 1 and setting item 1 gives
    // 0, 1, 1.
    const std::vector<std::tuple<TSimMixerLayout, DWORD, std::int32_t, std::vector<DWORD>>> Cases = {
        {StandardMixerLayout(), Mux, 0, {1, 0, 0}},
        {StandardMixerLayout(), Mux, 2, {0, 0, 1}},
        {MixerSelectorLayout(), MixerType, 0, {1, 0, 1}},
        {MixerSelectorLayout(), MixerType, 1, {0, 1, 1}},
    };
    for (const auto& [Layout, Type, Item, Expected] : Cases) {
        SCOPED_TRACE(Item);
        // A second bench beside the fixture's, with its own mixer ID. The component is declared
        // after it and so is destroyed first, while the mixer still exists.
        TMixerBench Other(Layout);
        const UINT Id = static_cast<UINT>(Other.Mixer.MixerId());
        const DWORD Selector = Other.Mixer.ControlID(Recording, 0, Type);
        const auto Saved = Other.Mixer.Values(Selector);
        TTestControls C(Log.Sink());
        ASSERT_TRUE(C.Open(Id));
        const TControlRecord Record = FindControlRecord(Id, Selector);
        const std::int32_t Index = C.AddControl(Record.Control, static_cast<std::int32_t>(Record.Channels));
        ASSERT_TRUE(C.SetValue(Index, 0, Item, 1));
        EXPECT_EQ(Other.Mixer.Values(Selector), Expected);
        C.Init();
        EXPECT_EQ(Other.Mixer.Values(Selector), Saved);
    }
}

TEST_F(MixerControls, SelectorWithASingleValueHasNoRoomForItsTestPattern) {
    TMixerBench Other(WithSingleItemSelector());
    const UINT Id = static_cast<UINT>(Other.Mixer.MixerId());
    TTestControls C(Log.Sink());
    ASSERT_TRUE(C.Open(Id));
    const TControlRecord Record = FindControlRecord(Id, Other.Mixer.ControlID(Recording, 0, Mux));
    // The exception does not leave AddControl: the caller gets -1, and the log has one line
    // without an error code.
    EXPECT_EQ(C.AddControl(Record.Control, static_cast<std::int32_t>(Record.Channels)), -1);
    EXPECT_EQ(Log.Errors(), std::vector<std::string>{"Mixer: AddControl: Exception."});
}

class MixerCheckPatterns : public MixerControls {
  protected:
    // Static because it is called to build the argument of the base constructor, before the
    // fixture exists.
    static TSimMixerLayout WithLoudness() {
        TSimMixerLayout Layout = StandardMixerLayout();
        Layout.Destination(Speakers)->Line.Controls.push_back({"Loudness", 0x20010004, true, 1, {}, {0}});
        return Layout;
    }
    MixerCheckPatterns() : MixerControls(WithLoudness()) {}
};

TEST_F(MixerCheckPatterns, ControlOfAnotherTypeIsTestedWithZerosOnly) {
    const DWORD Id = Bench.Control(Speakers, 0, 0x20010004);
    TTestControls& C = Make();
    const std::int32_t Index = Add(C, Id);
    ASSERT_EQ(Bench.Mixer.Defend(Id, {0}), MMSYSERR_NOERROR);
    // The pattern for this type writes 0, and the defender's 0 reads back just the same. A
    // defender holding 1 changes the value back, which is what the next check catches.
    EXPECT_FALSE(C.IsCaptured(Index)) << "a defender holding 0 is not seen";
    ASSERT_EQ(Bench.Mixer.Defend(Id, {1}), MMSYSERR_NOERROR);
    EXPECT_TRUE(C.IsCaptured(Index));
    // Stopped before TearDown, where the component writes the saved 0 back; a live defender would
    // answer with its 1.
    Bench.Mixer.StopDefending(Id);
}

class MixerRoundingFader : public MixerControls {
  protected:
    MixerRoundingFader() : MixerControls(RoundingFaderLayout()) {}
};

TEST_F(MixerRoundingFader, FaderThatRoundsCountsAsCapturedAndIsGivenBack) {
    TTestControls& C = Make();
    const std::int32_t Index = Add(C, Bench.Control(Recording, LineIn, Volume));
    // The values read back are compared with those written. A fader that rounds the pattern looks
    // the same as one somebody is defending, and nothing is logged as an error.
    EXPECT_TRUE(C.IsCaptured(Index));
    EXPECT_TRUE(Log.Lines.empty());
}

}  // namespace
