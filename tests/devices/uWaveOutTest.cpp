// The playback device on the simulated card: looping start, the two-stage
// close, and every failure of its open and close paths.
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "uWaveOut.h"
#include "uWaveTestBench.h"

using namespace platform;
using platform::sim::TWaveCall;

namespace {

// Builds playback devices whose log lines go to the bench's Log and whose start and stop events
// are counted. Notifications reach a device when Pump runs, so a test can act between a request
// and its notification, or alter the table in between. Devices are locals of the test bodies, so
// they are destroyed before the card and the log they use.
class WaveOut : public TWaveBench {
  protected:
    // Returns an idle device. The log is cleared last, so a test sees only what happens after
    // construction. EXPECT is used because ASSERT cannot appear in a function that returns a
    // value.
    std::unique_ptr<TWaveOut> Create() {
        bool Ok = false;
        auto Out = std::make_unique<TWaveOut>(nullptr, Sink, Ok);
        EXPECT_TRUE(Ok);
        // The raw pointer is captured by value: Out itself is moved to the caller, while the
        // device it owns keeps its address. A reference to Out would dangle.
        Out->OnStart = [this, Device = Out.get()](void* Sender) {
            EXPECT_EQ(Sender, Device);
            ++Starts;
        };
        Out->OnStop = [this, Device = Out.get()](void* Sender) {
            EXPECT_EQ(Sender, Device);
            ++Stops;
        };
        Log.clear();
        return Out;
    }
    // Returns a device already looping, with its start line removed from the log. Starts has gone
    // up by one and is not reset here.
    std::unique_ptr<TWaveOut> Play() {
        auto Out = Create();
        Out->MultiSin(9, 1, 1024);
        Pump();
        EXPECT_TRUE(Out->Active);
        Log.clear();
        return Out;
    }

    // Both counters add up over all devices of one test, so the tests that loop over cases set
    // them back to zero after each case.
    int Starts = 0;
    int Stops = 0;
};

const std::string StartLine = "WaveOut: Start: Channels=2, Sampling=48000, Bits=16.";

TEST_F(WaveOut, PlaysTheTableInAnEndlessLoopAndClosesInTwoStages) {
    auto Out = Create();
    Out->MultiSin(9, 1, 1024);
    EXPECT_FALSE(Out->Active);  // the open notification starts playback
    Pump();
    ASSERT_TRUE(Out->Active);
    EXPECT_EQ(Starts, 1);
    EXPECT_EQ(Log, (std::vector<TLogLine>{{StartLine, true}}));
    EXPECT_EQ(Out->QueuedCount, 2u);
    ASSERT_EQ(Out->Buffers.size(), 2u);
    for (const WAVEHDR& Header : Out->Buffers) {
        // A frame takes 4 bytes, 2 channels of 16 bits, so a 2048-frame table fills 8192 bytes in
        // each buffer.
        EXPECT_EQ(Header.dwBufferLength, 4u * 2048);
        EXPECT_EQ(Header.dwLoops, 0xFFFFFFFF);
    }
    // The loop opens on the first buffer and ends on the second, so it spans both. The mask hides
    // the other flag bits, such as the prepared and queued marks that the driver keeps in the same
    // field.
    EXPECT_EQ(Out->Buffers[0].dwFlags & (WHDR_BEGINLOOP | WHDR_ENDLOOP), WHDR_BEGINLOOP);
    EXPECT_EQ(Out->Buffers[1].dwFlags & (WHDR_BEGINLOOP | WHDR_ENDLOOP), WHDR_ENDLOOP);
    EXPECT_EQ(std::memcmp(Out->Buffers[0].lpData, Out->Buffers[1].lpData, 4 * 2048), 0);

    // The loop runs on its own: no notification, no work.
    Card.Advance(std::chrono::seconds(30));
    Pump();
    EXPECT_TRUE(Out->Active);
    EXPECT_EQ(Out->QueuedCount, 2u);
    EXPECT_EQ(Log.size(), 1u);

    // Close only asks for the reset. The device stays Active until the returned buffers have been
    // handled, which takes the Pump below.
    Out->Close();
    EXPECT_TRUE(Out->Stopping);
    EXPECT_TRUE(Out->Active);
    // A second Close during the reset stage resets again, harmlessly.
    Out->Close();
    Pump();
    EXPECT_FALSE(Out->Active);
    EXPECT_FALSE(Out->Stopping);
    EXPECT_EQ(Out->QueuedCount, 0u);
    // Two calls of Close still give a single stop event.
    EXPECT_EQ(Stops, 1);
    EXPECT_EQ(Log.back(), (TLogLine{"WaveOut: Stop.", true}));
    EXPECT_TRUE(AllBlocksFreed());

    // Closed: a further Close does nothing, and the device opens again.
    Log.clear();
    Out->Close();
    Pump();
    EXPECT_TRUE(Log.empty());
    Out->Trapezium(0.0001L, 0.001L);
    Pump();
    EXPECT_TRUE(Out->Active);
    // The length differs from the earlier 2048, which shows that the reopened device took the new
    // table.
    EXPECT_EQ(Out->BufferLength, 106);
    EXPECT_EQ(Log, (std::vector<TLogLine>{{StartLine, true}}));
}

TEST_F(WaveOut, SettersAndBuildersAreIgnoredWhilePlaying) {
    auto Out = Play();
    // Copies are taken before the calls, so any change made during playback shows up as a
    // difference.
    const WAVEFORMATEX Format = Out->Format;
    const TDataMatrix Signal = Out->Signal;
    const std::int32_t DeviceIndex = Out->DeviceIndex;
    Out->SetSampling(11025);
    Out->SetBits(8);
    Out->SetDeviceIndex(DeviceIndex);
    Out->MultiSin(9, 2, 512);
    Out->Trapezium(0.0001L, 0.001L);
    Pump();
    // WAVEFORMATEX has no equality operator, so the bytes are compared.
    EXPECT_EQ(std::memcmp(&Out->Format, &Format, sizeof Format), 0);
    EXPECT_EQ(Out->Signal, Signal);
    EXPECT_EQ(Out->BufferLength, 2048);
    EXPECT_TRUE(Log.empty());
}

TEST_F(WaveOut, DestroyingWhilePlayingClosesTheDevice) {
    auto Out = Play();
    Out.reset();
    // No Pump comes between the reset and this check: the destructor itself carries the close
    // through both stages before it returns.
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveOut: Stop.", true}}));
    EXPECT_TRUE(AllBlocksFreed());
    // The device is free for the next component.
    auto Next = Play();
    EXPECT_TRUE(Next->Active);
}

// Closed before the open notification arrived: the device is closed at
// once and the late open notification starts nothing.
TEST_F(WaveOut, CloseBeforeTheOpenNotification) {
    auto Out = Create();
    Out->MultiSin(9, 1, 1024);
    // Nothing is queued yet, since the buffers are filled and written by the open handler, so
    // there is no reset stage to wait for.
    Out->Close();
    Pump();
    EXPECT_FALSE(Out->Active);
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveOut: Stop.", true}}));
    Log.clear();
    EXPECT_TRUE(AllBlocksFreed());
    Out->MultiSin(9, 1, 1024);
    // The same window again, this time ended by the destructor, which also has to log the stop.
    Out.reset();
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveOut: Stop.", true}}));
    EXPECT_TRUE(Play()->Active);
}

// A close that never completes ends the destructor after the bound, with a
// report; what the driver no longer holds is freed.
TEST_F(WaveOut, DestructorWaitIsBounded) {
    auto Out = Play();
    // Every close from here on is refused, so the destructor can leave only by giving up.
    Card.OutputFaults()[TWaveCall::Close].FailFrom(MMSYSERR_ERROR);
    const auto Before = std::chrono::steady_clock::now();
    Out.reset();
    const auto Waited = std::chrono::steady_clock::now() - Before;
    // Real time is measured, because the card's own clock is virtual and moves only when told to.
    // The lower limit proves that the destructor waited instead of giving up at once; the upper
    // one leaves room for a slow machine.
    EXPECT_GE(Waited, std::chrono::milliseconds(1900));
    EXPECT_LT(Waited, std::chrono::seconds(10));
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveOut: Close: " + ErrorText(MMSYSERR_ERROR), false},
                                          {"WaveOut: Destroy: Can not close device.", false}}));
    // The reset went through, so both buffers came back and could be freed although the device
    // never closed.
    EXPECT_TRUE(AllBlocksFreed());
}

// Destroyed while the driver still plays both buffers (its reset refused):
// they are kept with their blocks for the rest of the program, and the card
// goes on playing from them.
TEST_F(WaveOut, DestroyedWhileTheDriverHoldsTheBuffers) {
    auto Out = Play();
    Card.OutputFaults()[TWaveCall::Reset].FailFrom(MMSYSERR_ERROR);
    Out.reset();
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveOut: Close: Reset: " + ErrorText(MMSYSERR_ERROR), false},
                                          {"WaveOut: Destroy: Can not close device.", false}}));
    // One block per buffer stays allocated, hence two more than at the start of the test.
    EXPECT_EQ(GlobalBlockCount(), BlocksBefore + 2);
    // The card reads from the kept blocks here, after the device object is gone; had they been
    // freed, this would touch released memory.
    Card.Advance(std::chrono::seconds(1));
    Pump();
}

// A failure inside the open handler leaves the device open and not playing;
// Close then closes it, and the next start works.
struct TStartFailure {
    const char* Name;
    // Run after Create, so that calls made during construction do not use up the count that
    // selects the failing call.
    std::function<void(sim::TSimCard&)> Arm;
    std::string Line;
    std::uint32_t Queued;  // buffers left playing
};

TEST_F(WaveOut, FailuresWhileStarting) {
    const MMRESULT Code = MMSYSERR_NOMEM;
    const std::string Text = ErrorText(Code);
    // The second argument of FailOnce picks which call fails. The Queued column shows the order of
    // the start: both allocations come before any write, so a failed allocation #1 leaves 0
    // queued, whereas header #0 is prepared and written before header #1 is prepared, so a failure
    // at #1 leaves 1.
    const TStartFailure Cases[] = {
        {"allocation #0", [](sim::TSimCard&) { GlobalAllocFaults().FailOnce(1, 1); },
         "WaveOut: Can not allocate buffer #0.", 0},
        {"allocation #1", [](sim::TSimCard&) { GlobalAllocFaults().FailOnce(1, 2); },
         "WaveOut: Can not allocate buffer #1.", 0},
        {"prepare #0", [&](sim::TSimCard& C) { C.OutputFaults()[TWaveCall::Prepare].FailOnce(Code, 1); },
         "WaveOut: Prepare header #0: " + Text, 0},
        {"prepare #1", [&](sim::TSimCard& C) { C.OutputFaults()[TWaveCall::Prepare].FailOnce(Code, 2); },
         "WaveOut: Prepare header #1: " + Text, 1},
        {"write #0", [&](sim::TSimCard& C) { C.OutputFaults()[TWaveCall::Queue].FailOnce(Code, 1); },
         "WaveOut: Write header #0: " + Text, 0},
        {"write #1", [&](sim::TSimCard& C) { C.OutputFaults()[TWaveCall::Queue].FailOnce(Code, 2); },
         "WaveOut: Write header #1: " + Text, 1},
    };
    for (const TStartFailure& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Out = Create();
        Case.Arm(Card);
        Out->MultiSin(9, 1, 1024);
        Pump();
        EXPECT_EQ(Log, (std::vector<TLogLine>{{Case.Line, false}}));
        EXPECT_FALSE(Out->Active);
        EXPECT_EQ(Out->QueuedCount, Case.Queued);
        EXPECT_EQ(Starts, 0);
        Card.Advance(std::chrono::seconds(1));
        Pump();

        Log.clear();
        // Close must undo whatever part of the start was done, from no block at all to one buffer
        // still queued.
        Out->Close();
        Pump();
        EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveOut: Stop.", true}}));
        EXPECT_EQ(Out->QueuedCount, 0u);
        EXPECT_TRUE(AllBlocksFreed());

        Log.clear();
        // The armed failure is spent, so the same device now starts normally.
        Out->MultiSin(9, 1, 1024);
        Pump();
        EXPECT_TRUE(Out->Active);
        EXPECT_EQ(Log, (std::vector<TLogLine>{{StartLine, true}}));
        // The device is released before the next case opens it, and the counters are cleared
        // because the check of Starts expects zero.
        Out.reset();
        Stops = Starts = 0;
    }
}

TEST_F(WaveOut, OpenRefused) {
    auto Out = Create();
    Card.OutputFaults()[TWaveCall::Open].FailOnce(MMSYSERR_ALLOCATED);
    Out->MultiSin(9, 1, 1024);
    Pump();
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveOut: Open: " + ErrorText(MMSYSERR_ALLOCATED), false}}));
    EXPECT_FALSE(Out->Active);
    Log.clear();
    // A refused open leaves nothing to close, so no stop line appears, unlike after a failure
    // inside the open handler.
    Out->Close();
    Pump();
    EXPECT_TRUE(Log.empty());
}

TEST_F(WaveOut, TableValueThatDoesNotFitStopsTheStart) {
    auto Out = Create();
    Out->MultiSin(9, 1, 1024);
    // The table is changed after the open request but before Pump, and still takes effect because
    // the open handler copies it into the buffers. The start ends at the first bad value, so one
    // line is logged and nothing is queued.
    Out->Signal[0][5] = 1.0L;  // beyond +32767 at 16 bits
    Pump();
    EXPECT_EQ(Log,
              (std::vector<TLogLine>{{"WaveOut: Error of copy data to header: Count=2048, Index=5", false}}));
    EXPECT_FALSE(Out->Active);
    EXPECT_EQ(Out->QueuedCount, 0u);
    Log.clear();
    Out->Close();
    Pump();
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveOut: Stop.", true}}));
    EXPECT_TRUE(AllBlocksFreed());
}

// A refused step of the close leaves the device open and playing; the next
// Close picks up where it stopped.
struct TCloseFailure {
    const char* Name;
    std::function<void(sim::TSimCard&)> Arm;
    std::string Line;
    // Expected after the refused Close: true only if the reset was refused, since the later steps
    // run once that stage is over.
    bool Stopping;
    std::uint32_t Queued;
};

TEST_F(WaveOut, FailuresWhileClosing) {
    const MMRESULT Code = MMSYSERR_ERROR;
    const std::string Text = ErrorText(Code);
    // The cases follow the order of the close: reset, unprepare, free, close. A refused reset
    // leaves both buffers queued; from the next step on they are back, so 0 are queued.
    const TCloseFailure Cases[] = {
        {"reset", [&](sim::TSimCard& C) { C.OutputFaults()[TWaveCall::Reset].FailOnce(Code); },
         "WaveOut: Close: Reset: " + Text, true, 2},
        {"unprepare #0", [&](sim::TSimCard& C) { C.OutputFaults()[TWaveCall::Unprepare].FailOnce(Code, 1); },
         "WaveOut: Unprepare header #0: " + Text, false, 0},
        {"unprepare #1", [&](sim::TSimCard& C) { C.OutputFaults()[TWaveCall::Unprepare].FailOnce(Code, 2); },
         "WaveOut: Unprepare header #1: " + Text, false, 0},
        {"free #0", [](sim::TSimCard&) { GlobalFreeFaults().FailOnce(1, 1); },
         "WaveOut: Can not free handle #0.", false, 0},
        {"free #1", [](sim::TSimCard&) { GlobalFreeFaults().FailOnce(1, 2); },
         "WaveOut: Can not free handle #1.", false, 0},
        {"close", [&](sim::TSimCard& C) { C.OutputFaults()[TWaveCall::Close].FailOnce(Code); },
         "WaveOut: Close: " + Text, false, 0},
    };
    for (const TCloseFailure& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Out = Play();
        Case.Arm(Card);
        Out->Close();
        Pump();
        EXPECT_EQ(Log, (std::vector<TLogLine>{{Case.Line, false}}));
        // Active follows the open device, not the queue: it stays true even with no buffer left
        // playing.
        EXPECT_TRUE(Out->Active);
        EXPECT_EQ(Out->Stopping, Case.Stopping);
        EXPECT_EQ(Out->QueuedCount, Case.Queued);
        EXPECT_EQ(Stops, 0);

        Log.clear();
        // The second Close must pass over headers and blocks already dealt with; repeating a
        // finished step with an error would add a line before the stop.
        Out->Close();
        Pump();
        EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveOut: Stop.", true}}));
        EXPECT_FALSE(Out->Active);
        EXPECT_TRUE(AllBlocksFreed());
        Out.reset();
        Stops = Starts = 0;
    }
}

}  // namespace
