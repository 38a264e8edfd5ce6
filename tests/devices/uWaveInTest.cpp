// The capture device on the simulated card, recording the calibration wiring
// while the playback device loops the multi-sine: the false buffer, the ring,
// the level checks, stopping, restarts (invalidation, overruns, a dry queue)
// and every failure of its open, restart and close paths.
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "uWaveIn.h"
#include "uWaveOut.h"
#include "uWaveTestBench.h"

using namespace platform;
using platform::sim::TWaveCall;

namespace {

constexpr std::int32_t Length = 2048;
constexpr std::uint32_t Rate = 48000;
constexpr std::uint64_t FalseFrames = Rate / 10 + 100;  // 4900
constexpr std::int32_t RingBuffers = 25;                // Round(48000 / 2048) + 2
// Two steps of the 16-bit converter, playback and capture.
constexpr long double Tolerance = 2 / 32767.5L;

const std::string StartLine = "WaveIn: Start: Channels=2, Sampling=48000, Bits=16.";

class WaveIn : public TWaveBench {
  protected:
    WaveIn() {
        bool Ok = false;
        Out = std::make_unique<TWaveOut>(nullptr, Sink, Ok);
        EXPECT_TRUE(Ok);
        Out->MultiSin(9, 1, 1024);
        Pump();
        EXPECT_TRUE(Out->Active);
        Table = Out->Signal[0];
        for (long double& Sample : Table) Sample = std::nearbyint(Sample * 32767.5L) / 32767.5L;

        In = std::make_unique<TWaveIn>(nullptr, Sink, Ok);
        EXPECT_TRUE(Ok);
        In->SetBufferLength(Length);
        In->Processor = [this](TDataMatrix& Block) { return Record(Block); };
        In->OnStart = [this, Device = In.get()](void* Sender) {
            EXPECT_EQ(Sender, Device);
            ++Starts;
        };
        In->OnStop = [this, Device = In.get()](void* Sender) {
            EXPECT_EQ(Sender, Device);
            ++Stops;
        };
        In->OnInvalidate = [this, Device = In.get()](void* Sender) {
            EXPECT_EQ(Sender, Device);
            ++Invalidations;
        };
        Log.clear();
    }
    ~WaveIn() override {
        In.reset();
        Out.reset();
    }

    // Opens the capture and checks that it started.
    void Start() {
        In->Open();
        Pump();
        ASSERT_TRUE(In->Active);
        ASSERT_EQ(In->QueuedCount, static_cast<std::uint32_t>(RingBuffers));
    }

    std::int32_t Record(TDataMatrix& Block) {
        ++Blocks;
        EXPECT_EQ(Block.size(), 2u);
        for (const TDataVector& Channel : Block) {
            EXPECT_EQ(Channel.size(), static_cast<std::size_t>(Length));
            if (!IsUnbrokenLoop(Channel, Table, Tolerance)) ++BrokenBlocks;
        }
        return OnBlock ? OnBlock(Blocks) : 0;
    }

    // Only the two playback buffers are left.
    bool CaptureBlocksFreed() const { return GlobalBlockCount() == BlocksBefore + 2; }

    std::unique_ptr<TWaveOut> Out;
    std::unique_ptr<TWaveIn> In;
    TDataVector Table;  // the loop as the converters see it
    std::function<std::int32_t(int Block)> OnBlock;
    int Blocks = 0;
    int BrokenBlocks = 0;
    int Starts = 0;
    int Stops = 0;
    int Invalidations = 0;
};

TEST_F(WaveIn, FalseBufferNeverReachesTheProcessor) {
    Start();
    EXPECT_EQ(Log, (std::vector<TLogLine>{{StartLine, true}}));
    EXPECT_EQ(Starts, 1);
    EXPECT_EQ(In->FalseLength, static_cast<std::int32_t>(FalseFrames));
    Run(FalseFrames + Length - 1, 1);
    EXPECT_EQ(Blocks, 0);
    Run(1);
    EXPECT_EQ(Blocks, 1);
    Run(10 * Length);
    EXPECT_EQ(Blocks, 11);
    EXPECT_EQ(BrokenBlocks, 0);
    EXPECT_EQ(In->QueuedCount, static_cast<std::uint32_t>(RingBuffers));
    EXPECT_EQ(Log.size(), 1u);
}

// The simulated card's capture holds the loop from its first frame: behind
// a one-frame false buffer the first block is whole and unbroken, and a
// restart after an invalidation is as short.
TEST_F(WaveIn, FalseBufferOfTheLeadIsOneFrameOnTheSimulatedCard) {
    In->FalseLengthFromLead = true;
    Start();
    EXPECT_EQ(In->FalseLength, 1);
    EXPECT_EQ(In->FalseBuffer.dwBufferLength, 4u);
    DWORD Lead = 7;
    EXPECT_EQ(waveInGetLead(In->DeviceHandle, &Lead), MMSYSERR_NOERROR);
    EXPECT_EQ(Lead, 0u);
    EXPECT_EQ(waveInGetLead(In->DeviceHandle, nullptr), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInGetLead(In->DeviceHandle + 100, &Lead), MMSYSERR_INVALHANDLE);
    Run(Length, 1);
    EXPECT_EQ(Blocks, 0);
    Run(1);
    EXPECT_EQ(Blocks, 1);
    In->Invalidate(nullptr);
    Pump();
    Run(Length + 1);
    EXPECT_EQ(Blocks, 2);
    EXPECT_EQ(BrokenBlocks, 0);
    EXPECT_EQ(Log.size(), 1u);
}

TEST_F(WaveIn, BufferCountsAt44100) {
    In->SetSampling(44100);
    const std::pair<std::int32_t, std::int32_t> Cases[] = {{1024, 45}, {2048, 24}, {441, 102}, {4416, 12}};
    for (const auto& [Frames, Count] : Cases) {
        SCOPED_TRACE(Frames);
        In->SetBufferLength(static_cast<std::uint32_t>(Frames));
        In->Open();
        Pump();
        EXPECT_EQ(In->BufferCount, Count);
        EXPECT_EQ(In->Buffers.size(), static_cast<std::size_t>(Count));
        EXPECT_EQ(In->QueuedCount, static_cast<std::uint32_t>(Count));
        EXPECT_EQ(In->FalseLength, 4510);
        EXPECT_EQ(In->FalseBuffer.dwBufferLength, 4u * 4510);
        EXPECT_EQ(In->Buffers[0].dwBufferLength, 4u * static_cast<std::uint32_t>(Frames));
        if (Frames == 2048) {
            EXPECT_EQ(In->ExpectedPosition, 53488u);
        }
        In->Close();
        Pump();
        EXPECT_FALSE(In->Active);
    }
    EXPECT_TRUE(CaptureBlocksFreed());
}

// Channel gains on the bench put each channel's peak where a case needs it:
// 2.5 clips (peak 1 > 0.99), 1.5 is in range (0.675), 0.5 is low (0.225).
struct TLevelCase {
    const char* Name;
    long double Gain[2];
    std::int32_t SaturationResult;
    std::int32_t LowResult;
    const char* Calls;  // level callbacks in order, then P when processed
};

TEST_F(WaveIn, LevelChecksDecideWhetherTheBlockIsProcessed) {
    const TLevelCase Cases[] = {
        {"0 saturated drops, 1 low keeps: processed", {2.5L, 0.5L}, 1, 0, "S0 L1 P"},
        {"0 low drops, 1 saturated keeps: processed", {0.5L, 2.5L}, 0, 1, "L0 S1 P"},
        {"only 0 saturated, dropping", {2.5L, 1.5L}, 1, 0, "S0"},
        {"both in range", {1.5L, 1.5L}, 1, 1, "P"},
    };
    std::string Calls;
    std::int32_t SaturationResult = 0;
    std::int32_t LowResult = 0;
    In->OnSaturation = [&](std::int32_t Channel) {
        Calls += "S" + std::to_string(Channel) + " ";
        return SaturationResult;
    };
    In->OnLowLevel = [&](std::int32_t Channel) {
        Calls += "L" + std::to_string(Channel) + " ";
        return LowResult;
    };
    OnBlock = [&](int) {
        Calls += "P";
        return 0;
    };
    for (const TLevelCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        sim::TImperfections Bench;
        Bench.Gain[0] = Case.Gain[0];
        Bench.Gain[1] = Case.Gain[1];
        Card.Bench().SetImperfections(Bench);
        SaturationResult = Case.SaturationResult;
        LowResult = Case.LowResult;
        Start();
        Run(FalseFrames + Length);
        std::string Expected = Case.Calls;
        EXPECT_EQ(Calls.substr(0, Calls.find_last_not_of(' ') + 1), Expected);
        // Dropped or not, the buffer went back and the capture goes on.
        EXPECT_EQ(In->QueuedCount, static_cast<std::uint32_t>(RingBuffers));
        Calls.clear();
        Run(Length);
        EXPECT_FALSE(Calls.empty());
        In->Close();
        Pump();
        Calls.clear();
    }
}

TEST_F(WaveIn, SilentChannelsAreLow) {
    Out->Close();
    Pump();
    std::string Calls;
    In->OnLowLevel = [&](std::int32_t Channel) {
        Calls += "L" + std::to_string(Channel);
        return 0;
    };
    Start();
    Run(FalseFrames + Length);
    EXPECT_EQ(Calls, "L0L1");
    EXPECT_EQ(Blocks, 1);
}

TEST_F(WaveIn, ProcessorThatStopsOnTheFirstBlock) {
    OnBlock = [](int) { return 1; };
    Start();
    Run(FalseFrames + Length);
    EXPECT_EQ(Blocks, 1);
    EXPECT_FALSE(In->Active);
    EXPECT_EQ(Stops, 1);
    EXPECT_EQ(Log, (std::vector<TLogLine>{{StartLine, true}, {"WaveIn: Stop.", true}}));
    Run(10 * Length);
    EXPECT_EQ(Blocks, 1);
}

TEST_F(WaveIn, WithoutProcessorTheFirstBlockCloses) {
    In->Processor = nullptr;
    Start();
    Run(FalseFrames + Length);
    EXPECT_FALSE(In->Active);
    EXPECT_EQ(Stops, 1);
    EXPECT_EQ(Log.back(), (TLogLine{"WaveIn: Stop.", true}));
}

TEST_F(WaveIn, InvalidateRestartsBehindANewFalseBuffer) {
    Start();
    Run(FalseFrames + 3 * Length + 100);
    ASSERT_EQ(Blocks, 3);
    In->Invalidate(this);
    EXPECT_EQ(Invalidations, 1);
    EXPECT_TRUE(In->Invalidated);
    Pump();
    EXPECT_FALSE(In->Invalidated);
    EXPECT_EQ(In->QueuedCount, static_cast<std::uint32_t>(RingBuffers));
    Run(FalseFrames + Length - 1, 1);
    EXPECT_EQ(Blocks, 3);
    Run(1);
    EXPECT_EQ(Blocks, 4);
    Run(5 * Length);
    EXPECT_EQ(BrokenBlocks, 0);
    // The open handler did not run again.
    EXPECT_EQ(Starts, 1);
    EXPECT_EQ(CountLogged(StartLine), 1);
}

// Closed before the open notification arrived: the device is closed at
// once and the late open notification starts nothing.
TEST_F(WaveIn, CloseBeforeTheOpenNotification) {
    In->Open();
    In->Close();
    Run(Rate);
    EXPECT_FALSE(In->Active);
    EXPECT_EQ(Blocks, 0);
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveIn: Stop.", true}}));
    Log.clear();
    In->Open();
    In.reset();
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveIn: Stop.", true}}));
    EXPECT_TRUE(CaptureBlocksFreed());
}

TEST_F(WaveIn, InvalidateWhileClosedDoesNothing) {
    In->Invalidate(this);
    Pump();
    EXPECT_EQ(Invalidations, 0);
    EXPECT_FALSE(In->Invalidated);
    EXPECT_TRUE(Log.empty());
}

// A processor that holds the GUI thread lets the card run ahead (the clock
// advances inside it). Within the ring's reserve nothing is lost; beyond, the
// stream is marked invalid and restarted, and no block spanning lost frames
// is ever processed.
struct TSlowCase {
    const char* Name;
    bool InvalidateFirst;
    std::uint64_t StallFrames;  // once at the 3rd block, or (Every) at each of the 3rd to 249th
    bool Every;
    bool Overrun;
};

TEST_F(WaveIn, SlowProcessor) {
    const TSlowCase Cases[] = {
        {"one stall within the ring's reserve", false, 20 * Length + 1, false, false},
        {"one stall longer than the ring", false, 3 * Rate + 1, false, true},
        {"the same after an invalidation", true, 3 * Rate + 1, false, true},
        {"every block takes 1.25 blocks", false, Length + Length / 4 + 1, true, true},
    };
    for (const TSlowCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Blocks = BrokenBlocks = Invalidations = 0;
        OnBlock = [&](int Block) {
            if (Block == 3 || (Case.Every && Block > 3 && Block < 250)) Card.AdvanceFrames(Case.StallFrames);
            return 0;
        };
        Start();
        if (Case.InvalidateFirst) {
            Run(FalseFrames + Length);
            In->Invalidate(this);
            Invalidations = 0;
        }
        Run(3 * Rate);
        EXPECT_EQ(Invalidations > 0, Case.Overrun);
        EXPECT_GT(Blocks, 30);
        EXPECT_EQ(BrokenBlocks, 0);
        // Still running: another block arrives.
        const int Before = Blocks;
        OnBlock = nullptr;
        Run(2 * Rate);
        EXPECT_GT(Blocks, Before + 30);
        EXPECT_TRUE(In->Active);
        EXPECT_FALSE(In->Invalidated);
        In->Close();
        Pump();
        EXPECT_FALSE(In->Active);
    }
}

// A processor that throws loses its buffer; when the last one is out the
// queue is refilled behind a new false buffer and capture goes on.
TEST_F(WaveIn, QueueRunningDry) {
    OnBlock = [](int Block) -> std::int32_t {
        if (Block < RingBuffers) throw std::runtime_error("out of memory");
        return 0;
    };
    Start();
    Run(FalseFrames + (RingBuffers - 1) * Length);
    EXPECT_EQ(Blocks, RingBuffers - 1);
    EXPECT_EQ(In->QueuedCount, 1u);
    EXPECT_EQ(CountLogged("WaveIn: Exception in block processing: out of memory"), RingBuffers - 1);
    EXPECT_EQ(Invalidations, 0);
    Run(Length);
    EXPECT_EQ(Blocks, RingBuffers);
    EXPECT_EQ(Invalidations, 1);
    EXPECT_EQ(In->QueuedCount, static_cast<std::uint32_t>(RingBuffers));
    Run(FalseFrames + Length - 256);
    EXPECT_EQ(Blocks, RingBuffers);
    Run(5 * Length);
    EXPECT_GT(Blocks, RingBuffers);
    EXPECT_EQ(BrokenBlocks, 0);
    EXPECT_TRUE(In->Active);
}

TEST_F(WaveIn, DestructorWaitIsBounded) {
    Start();
    Run(FalseFrames + Length);
    Card.InputFaults()[TWaveCall::Close].FailFrom(MMSYSERR_ERROR);
    Log.clear();
    const auto Before = std::chrono::steady_clock::now();
    In.reset();
    const auto Waited = std::chrono::steady_clock::now() - Before;
    EXPECT_GE(Waited, std::chrono::milliseconds(1900));
    EXPECT_LT(Waited, std::chrono::seconds(10));
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveIn: Close: " + ErrorText(MMSYSERR_ERROR), false},
                                          {"WaveIn: Destroy: Can not close device.", false}}));
    Out.reset();
    EXPECT_TRUE(AllBlocksFreed());
}

// Destroyed while the driver still holds every buffer, the false buffer too
// (its reset refused, before the false buffer was filled): they are kept with
// their blocks for the rest of the program, and the card goes on filling them.
TEST_F(WaveIn, DestroyedWhileTheDriverHoldsTheBuffers) {
    Start();
    Run(FalseFrames / 2);
    Card.InputFaults()[TWaveCall::Reset].FailFrom(MMSYSERR_ERROR);
    Log.clear();
    In.reset();
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveIn: Close: Reset: " + ErrorText(MMSYSERR_ERROR), false},
                                          {"WaveIn: Destroy: Can not close device.", false}}));
    EXPECT_EQ(GlobalBlockCount(), BlocksBefore + 2 + 1 + RingBuffers);
    Run(2 * Rate);
    EXPECT_EQ(Blocks, 0);
}

// A failure inside the open handler leaves the device open and Active with
// nothing queued (or, for the queuing steps, makes the handler close it);
// Close then frees what was allocated and closes the device.
struct TOpenFailure {
    const char* Name;
    std::function<void(sim::TSimCard&)> Arm;
    std::string Line;
    bool ClosedByHandler;
};

TEST_F(WaveIn, FailuresWhileStarting) {
    const MMRESULT Code = MMSYSERR_NOMEM;
    const std::string Text = ErrorText(Code);
    auto InputFault = [Code](TWaveCall Call, std::uint32_t Nth) {
        return [Code, Call, Nth](sim::TSimCard& C) { C.InputFaults()[Call].FailOnce(Code, Nth); };
    };
    const TOpenFailure Cases[] = {
        {"false buffer allocation", [](sim::TSimCard&) { GlobalAllocFaults().FailOnce(1, 1); },
         "WaveIn: Can not allocate false buffer.", false},
        {"buffer allocation #0", [](sim::TSimCard&) { GlobalAllocFaults().FailOnce(1, 2); },
         "WaveIn: Can not allocate buffer #0.", false},
        {"buffer allocation #7", [](sim::TSimCard&) { GlobalAllocFaults().FailOnce(1, 9); },
         "WaveIn: Can not allocate buffer #7.", false},
        {"false buffer prepare", InputFault(TWaveCall::Prepare, 1), "WaveIn: Prepare false header: " + Text,
         false},
        {"buffer prepare #3", InputFault(TWaveCall::Prepare, 5), "WaveIn: Prepare header #3: " + Text, false},
        {"false buffer queuing", InputFault(TWaveCall::Queue, 1), "WaveIn: Add false buffer: " + Text, true},
        {"buffer queuing #4", InputFault(TWaveCall::Queue, 6), "WaveIn: Add buffer #4: " + Text, true},
        {"start", InputFault(TWaveCall::Start, 1), "WaveIn: Start: " + Text, true},
    };
    for (const TOpenFailure& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Log.clear();
        Stops = 0;
        Case.Arm(Card);
        In->Open();
        Pump();
        ASSERT_FALSE(Log.empty());
        EXPECT_EQ(Log.front(), (TLogLine{Case.Line, false}));
        EXPECT_EQ(Starts, 0);
        if (Case.ClosedByHandler) {
            EXPECT_EQ(Log.back(), (TLogLine{"WaveIn: Stop.", true}));
            EXPECT_FALSE(In->Active);
        } else {
            EXPECT_EQ(Log.size(), 1u);
            EXPECT_TRUE(In->Active);
            EXPECT_EQ(In->QueuedCount, 0u);
            Run(Rate);
            EXPECT_EQ(Blocks, 0);
            In->Invalidate(this);  // nothing queued: nothing to do
            EXPECT_EQ(Invalidations, 0);
            In->Close();
            Pump();
            EXPECT_EQ(Log.back(), (TLogLine{"WaveIn: Stop.", true}));
            EXPECT_FALSE(In->Active);
        }
        EXPECT_EQ(Stops, 1);
        EXPECT_EQ(Blocks, 0);
        EXPECT_TRUE(CaptureBlocksFreed());
        // Everything was given back: the device opens and captures again.
        Start();
        Run(FalseFrames + Length);
        EXPECT_EQ(Blocks, 1);
        In->Close();
        Pump();
        Blocks = Starts = 0;
    }
}

TEST_F(WaveIn, OpenRefused) {
    Card.InputFaults()[TWaveCall::Open].FailOnce(MMSYSERR_ALLOCATED);
    In->Open();
    Pump();
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveIn: Open: " + ErrorText(MMSYSERR_ALLOCATED), false}}));
    EXPECT_FALSE(In->Active);
}

// A restart that cannot queue its buffers stalls the capture; Close still
// closes the device.
TEST_F(WaveIn, RestartFailureStallsUntilClose) {
    Start();
    Run(FalseFrames + Length);
    Card.InputFaults()[TWaveCall::Queue].FailOnce(MMSYSERR_NOMEM);
    In->Invalidate(this);
    Pump();
    EXPECT_EQ(Log.back(), (TLogLine{"WaveIn: Add false buffer: " + ErrorText(MMSYSERR_NOMEM), false}));
    const int Before = Blocks;
    Run(Rate);
    EXPECT_EQ(Blocks, Before);
    EXPECT_TRUE(In->Active);
    In->Close();
    Pump();
    EXPECT_FALSE(In->Active);
    EXPECT_EQ(Log.back(), (TLogLine{"WaveIn: Stop.", true}));
}

TEST_F(WaveIn, InvalidationResetRefused) {
    Start();
    Run(FalseFrames + Length);
    Card.InputFaults()[TWaveCall::Reset].FailOnce(MMSYSERR_ERROR);
    In->Invalidate(this);
    EXPECT_EQ(Log.back(), (TLogLine{"WaveIn: Invalidate: Reset: " + ErrorText(MMSYSERR_ERROR), false}));
    EXPECT_FALSE(In->Invalidated);
    EXPECT_EQ(Invalidations, 0);
    const int Before = Blocks;
    Run(3 * Length);
    EXPECT_EQ(Blocks, Before + 3);
}

// A refused step of the close: the device stays open and Active; the next
// Close (or, after a refused reset, the buffers coming home by themselves)
// finishes it.
struct TCloseFailure {
    const char* Name;
    std::function<void(sim::TSimCard&)> Arm;
    std::string Line;
};

TEST_F(WaveIn, FailuresWhileClosing) {
    const MMRESULT Code = MMSYSERR_ERROR;
    const std::string Text = ErrorText(Code);
    auto InputFault = [Code](TWaveCall Call, std::uint32_t Nth) {
        return [Code, Call, Nth](sim::TSimCard& C) { C.InputFaults()[Call].FailOnce(Code, Nth); };
    };
    const TCloseFailure Cases[] = {
        {"unprepare #0", InputFault(TWaveCall::Unprepare, 1), "WaveIn: Unprepare header #0: " + Text},
        {"unprepare #24", InputFault(TWaveCall::Unprepare, 25), "WaveIn: Unprepare header #24: " + Text},
        {"free #2", [](sim::TSimCard&) { GlobalFreeFaults().FailOnce(1, 3); },
         "WaveIn: Can not free handle #2."},
        {"false buffer unprepare", InputFault(TWaveCall::Unprepare, 26),
         "WaveIn: Unprepare false header: " + Text},
        {"false buffer free", [](sim::TSimCard&) { GlobalFreeFaults().FailOnce(1, 26); },
         "WaveIn: Can not free false handle."},
        {"close", InputFault(TWaveCall::Close, 1), "WaveIn: Close: " + Text},
    };
    for (const TCloseFailure& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Stops = 0;
        Start();
        Run(FalseFrames + Length);
        Log.clear();
        Case.Arm(Card);
        In->Close();
        Pump();
        EXPECT_EQ(Log, (std::vector<TLogLine>{{Case.Line, false}}));
        EXPECT_TRUE(In->Active);
        EXPECT_EQ(In->QueuedCount, 0u);
        EXPECT_EQ(Stops, 0);
        Log.clear();
        In->Close();
        Pump();
        EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveIn: Stop.", true}}));
        EXPECT_FALSE(In->Active);
        EXPECT_EQ(Stops, 1);
        EXPECT_TRUE(CaptureBlocksFreed());
    }
}

TEST_F(WaveIn, CloseResetRefused) {
    Start();
    Run(FalseFrames + Length);
    Card.InputFaults()[TWaveCall::Reset].FailOnce(MMSYSERR_ERROR);
    Log.clear();
    In->Close();
    EXPECT_EQ(Log, (std::vector<TLogLine>{{"WaveIn: Close: Reset: " + ErrorText(MMSYSERR_ERROR), false}}));
    EXPECT_TRUE(In->Stopping);
    EXPECT_EQ(In->QueuedCount, static_cast<std::uint32_t>(RingBuffers));
    // Close is under way: a second one returns at once.
    In->Close();
    EXPECT_EQ(Log.size(), 1u);
    // The card keeps recording; the buffers drain unprocessed and the close
    // completes when the last one is home.
    const int Before = Blocks;
    Run(RingBuffers * Length);
    EXPECT_EQ(Blocks, Before);
    EXPECT_FALSE(In->Active);
    EXPECT_EQ(Log.back(), (TLogLine{"WaveIn: Stop.", true}));
}

}  // namespace
