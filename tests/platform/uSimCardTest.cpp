/*
 * Drives the simulated card through the Windows wave calls and checks its return codes, notices,
 * header flags, positions and injected failures. All but one of the tests run on a virtual clock:
 * Advance or AdvanceFrames moves time, finished buffers come back as notices, and Take hands over
 * those that arrived since the previous Take. Buffers go through prepare, queue, reset, unprepare
 * and close in that order, and several tests check that steps taken too early are refused. One
 * test uses the real clock and measures elapsed time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <numbers>
#include <thread>

#include "uSimCard.h"
#include "uSimRig.h"
#include "uSystem.h"

using namespace platform;
using namespace platform::sim;
using namespace rig;

namespace {

constexpr HWAVEOUT NoHandle = 0;

class SimCard : public ::testing::Test {
  protected:
    TSimCard Card{TClockMode::Virtual};
    TNotices Notices;
    WAVEFORMATEX F = Format(48000);

    HWAVEOUT OpenOut(const WAVEFORMATEX& With) {
        HWAVEOUT H = NoHandle;
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and cannot stand
        // in a function that returns a handle.
        EXPECT_EQ(waveOutOpen(&H, Card.OutputDeviceId(), &With, Notices.Target, 0, CALLBACK_WINDOW), 0u);
        return H;
    }
    HWAVEIN OpenIn(const WAVEFORMATEX& With) {
        HWAVEIN H = NoHandle;
        EXPECT_EQ(waveInOpen(&H, Card.InputDeviceId(), &With, Notices.Target, 0, CALLBACK_WINDOW), 0u);
        return H;
    }
    DWORD Position(HWAVEIN H) {
        MMTIME Time{};
        // Asks for the position in frames; the sample member of the union is meaningful for this
        // type only.
        Time.wType = TIME_SAMPLES;
        EXPECT_EQ(waveInGetPosition(H, &Time, sizeof Time), 0u);
        return Time.u.sample;
    }
    // The device keeps the header's address until it returns the buffer, so B has to outlive that.
    // A returned buffer may come through here again without being unprepared, as two tests do with
    // A.
    void Queue(HWAVEIN H, TBuffer& B) {
        ASSERT_EQ(waveInPrepareHeader(H, &B.Header, sizeof B.Header), 0u);
        ASSERT_EQ(waveInAddBuffer(H, &B.Header, sizeof B.Header), 0u);
    }
    // Overwrites dwFlags, including the prepared and queued marks, so it is meant for a buffer
    // that the device does not hold. The loop count matters on the buffer that begins the loop;
    // the finite loop passes 0 for the one that ends it.
    void Write(HWAVEOUT H, TBuffer& B, DWORD Flags = 0, DWORD Loops = 0) {
        B.Header.dwFlags = Flags;
        B.Header.dwLoops = Loops;
        ASSERT_EQ(waveOutPrepareHeader(H, &B.Header, sizeof B.Header), 0u);
        ASSERT_EQ(waveOutWrite(H, &B.Header, sizeof B.Header), 0u);
    }
    // The reset returns the buffers still queued, and only then can their headers be unprepared
    // and the device be closed. Buffers should name those prepared on H.
    void CloseIn(HWAVEIN H, std::vector<TBuffer*> Buffers) {
        EXPECT_EQ(waveInReset(H), 0u);
        for (TBuffer* B : Buffers) EXPECT_EQ(waveInUnprepareHeader(H, &B->Header, sizeof B->Header), 0u);
        EXPECT_EQ(waveInClose(H), 0u);
    }
};

// The messages of a list, as (message, LParam) pairs.
std::vector<std::pair<UINT, LPARAM>> Kinds(const std::vector<TMessage>& Messages) {
    std::vector<std::pair<UINT, LPARAM>> Result;
    // WParam carries the device handle and is left out here; the tests check it separately where
    // it matters.
    for (const TMessage& M : Messages) Result.emplace_back(M.Msg, M.LParam);
    return Result;
}

}  // namespace

TEST_F(SimCard, AppearsAsTheVirtualBenchAfterEveryRealCard) {
    WAVEOUTCAPSA Out{};
    ASSERT_EQ(waveOutGetDevCapsA(Card.OutputDeviceId(), &Out, sizeof Out), 0u);
    EXPECT_STREQ(Out.szPname, "Virtual bench (simulated)");
    EXPECT_EQ(Out.dwFormats, 0x000FFFFFu);
    EXPECT_EQ(Out.wChannels, 2);
    WAVEINCAPSA In{};
    ASSERT_EQ(waveInGetDevCapsA(Card.InputDeviceId(), &In, sizeof In), 0u);
    EXPECT_STREQ(In.szPname, "Virtual bench (simulated)");

    // Another backend registered as a real card takes the first numbers.
    TSimCard Other{TClockMode::Virtual};
    // Taking the driver out and registering it again as a real one moves it ahead of the fixture's
    // card, so Other becomes device 0 and Card device 1.
    WaveDrivers().Unregister(Other.WaveDriver().get());
    WaveDrivers().Register(Other.WaveDriver(), TDriverKind::Real);
    EXPECT_EQ(Other.OutputDeviceId(), 0);
    EXPECT_EQ(Card.OutputDeviceId(), 1);
    EXPECT_EQ(waveOutGetNumDevs(), 2u);
    EXPECT_EQ(waveInGetNumDevs(), 2u);
    // Device numbers shift when a driver leaves: Card is 0 again and number 1 no longer exists.
    // This is why the tests ask for the number at each open instead of keeping it.
    WaveDrivers().Unregister(Other.WaveDriver().get());
    EXPECT_EQ(Card.OutputDeviceId(), 0);
    EXPECT_EQ(waveOutGetDevCapsA(1, &Out, sizeof Out), MMSYSERR_BADDEVICEID);
}

TEST_F(SimCard, CapabilitiesFollowTheTestsConfiguration) {
    // The capabilities are read when they are queried, so changing the fields of a card already
    // registered is enough.
    Card.Output().Formats = 0x00000FFF;
    Card.Output().Support = WAVECAPS_SYNC;
    Card.Input().Formats = 0;
    Card.Input().Channels = 1;
    WAVEOUTCAPSA Out{};
    ASSERT_EQ(waveOutGetDevCapsA(Card.OutputDeviceId(), &Out, sizeof Out), 0u);
    EXPECT_EQ(Out.dwFormats, 0x00000FFFu);
    EXPECT_EQ(Out.dwSupport, WAVECAPS_SYNC);
    WAVEINCAPSA In{};
    ASSERT_EQ(waveInGetDevCapsA(Card.InputDeviceId(), &In, sizeof In), 0u);
    EXPECT_EQ(In.dwFormats, 0u);
    EXPECT_EQ(In.wChannels, 1);
}

TEST_F(SimCard, RefusesExactlyTheConfiguredFormats) {
    struct TCase {
        // A zero in a rule leaves that property open: {0, 16, 1} refuses 16-bit mono whatever the
        // rate, and a rule with WAVE_FORMAT_DIRECT applies only if the caller passes that flag.
        std::vector<TFormatRule> Refused;
        DWORD Support;
        DWORD Rate;
        WORD Channels;
        DWORD Flags;
        MMRESULT Expected;
    };
    // The last two rows differ in one flag: a card that reports WAVECAPS_SYNC answers WAVERR_SYNC
    // unless the caller passes WAVE_ALLOWSYNC.
    const TCase Cases[] = {
        {{}, SimSupportDefault, 192000, 2, 0, 0},  // every rate is accepted by default
        {{{48000}}, SimSupportDefault, 48000, 2, 0, WAVERR_BADFORMAT},
        {{{48000}}, SimSupportDefault, 44100, 2, 0, 0},
        {{{48000, 0, 0, WAVE_FORMAT_DIRECT}}, SimSupportDefault, 48000, 2, 0, 0},
        {{{48000, 0, 0, WAVE_FORMAT_DIRECT}},
         SimSupportDefault,
         48000,
         2,
         WAVE_FORMAT_DIRECT,
         WAVERR_BADFORMAT},
        {{{0, 16, 1}}, SimSupportDefault, 44100, 1, 0, WAVERR_BADFORMAT},
        {{}, WAVECAPS_SYNC, 44100, 2, 0, WAVERR_SYNC},
        {{}, WAVECAPS_SYNC, 44100, 2, WAVE_ALLOWSYNC, 0},
    };
    for (const TCase& C : Cases) {
        Card.Output().Refused = C.Refused;
        Card.Output().Support = C.Support;
        const WAVEFORMATEX With = Format(C.Rate, 16, C.Channels);
        HWAVEOUT H = NoHandle;
        EXPECT_EQ(waveOutOpen(&H, Card.OutputDeviceId(), &With, Notices.Target, 0, CALLBACK_WINDOW | C.Flags),
                  C.Expected)
            << C.Rate << " Hz, flags " << C.Flags;
        // The device is exclusive, so an accepted open has to be closed or the next case would get
        // MMSYSERR_ALLOCATED instead of its own result.
        if (C.Expected == 0) {
            EXPECT_EQ(waveOutClose(H), 0u);
        }
    }
    Card.Input().Channels = 1;
    HWAVEIN In = NoHandle;
    // F is stereo, which is more than the single channel just configured, so the open fails
    // without any refusal rule.
    EXPECT_EQ(waveInOpen(&In, Card.InputDeviceId(), &F, Notices.Target, 0, CALLBACK_WINDOW),
              WAVERR_BADFORMAT);
}

TEST_F(SimCard, OpenAndCloseAreNotifiedAndTheDeviceIsExclusive) {
    const HWAVEOUT H = OpenOut(F);
    HWAVEOUT Second = NoHandle;
    EXPECT_EQ(waveOutOpen(&Second, Card.OutputDeviceId(), &F, Notices.Target, 0, CALLBACK_WINDOW),
              MMSYSERR_ALLOCATED);
    EXPECT_EQ(waveOutClose(H), 0u);
    const auto Got = Notices.Take();
    ASSERT_EQ(Got.size(), 2u);
    EXPECT_EQ(Got[0].Msg, MM_WOM_OPEN);
    EXPECT_EQ(Got[0].WParam, H);
    EXPECT_EQ(Got[1].Msg, MM_WOM_CLOSE);
    // A closed handle is no longer known to the card, so closing it twice is an error rather than
    // a second notice.
    EXPECT_EQ(waveOutClose(H), MMSYSERR_INVALHANDLE);

    // A format query opens nothing and notifies nobody.
    EXPECT_EQ(waveOutOpen(nullptr, Card.OutputDeviceId(), &F, Notices.Target, 0, WAVE_FORMAT_QUERY), 0u);
    Card.Output().Refused = {{48000}};
    EXPECT_EQ(waveOutOpen(nullptr, Card.OutputDeviceId(), &F, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
    EXPECT_TRUE(Notices.Take().empty());
}

TEST_F(SimCard, EndlessLoopPlaysUntilResetThenReturnsBothBuffersBeforeTheClose) {
    const HWAVEOUT H = OpenOut(F);
    TBuffer A(1024, F), B(1024, F);
    Write(H, A, WHDR_BEGINLOOP, 0xFFFFFFFF);
    Write(H, B, WHDR_ENDLOOP, 0xFFFFFFFF);
    // These 600 s are 28.8 million frames, more than 14000 rounds of the 2048-frame loop, and
    // still no buffer comes back.
    Card.Advance(std::chrono::seconds(600));
    EXPECT_EQ(Kinds(Notices.Take()), (std::vector<std::pair<UINT, LPARAM>>{{MM_WOM_OPEN, 0}}));
    // The refused close and unprepare change nothing, so the same calls succeed after the reset
    // below.
    EXPECT_EQ(waveOutClose(H), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(H, &A.Header, sizeof A.Header), WAVERR_STILLPLAYING);

    EXPECT_EQ(waveOutReset(H), 0u);
    // The mask checks two things at once: the buffer is marked done and has left the queue. Both
    // hold as soon as the reset returns, before the notice is taken.
    EXPECT_EQ(A.Header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(waveOutUnprepareHeader(H, &A.Header, sizeof A.Header), 0u);
    EXPECT_EQ(waveOutUnprepareHeader(H, &B.Header, sizeof B.Header), 0u);
    EXPECT_EQ(waveOutClose(H), 0u);
    EXPECT_EQ(Kinds(Notices.Take()),
              (std::vector<std::pair<UINT, LPARAM>>{
                  {MM_WOM_DONE, A.Address()}, {MM_WOM_DONE, B.Address()}, {MM_WOM_CLOSE, 0}}));
}

TEST_F(SimCard, FiniteLoopReturnsItsBuffersWhenItsLastRoundEnds) {
    const HWAVEOUT H = OpenOut(F);
    Notices.Take();
    TBuffer Lead(50, F), A(100, F), B(100, F);
    Write(H, Lead);
    Write(H, A, WHDR_BEGINLOOP, 3);
    Write(H, B, WHDR_ENDLOOP);
    Card.AdvanceFrames(50);
    EXPECT_EQ(Kinds(Notices.Take()), (std::vector<std::pair<UINT, LPARAM>>{{MM_WOM_DONE, Lead.Address()}}));
    // Three rounds of 100 + 100 frames last 600 frames. A plays for the last time up to frame 500,
    // yet is held until the whole loop ends, so one frame before the end nothing has come back.
    Card.AdvanceFrames(599);
    EXPECT_TRUE(Notices.Take().empty());
    Card.AdvanceFrames(1);
    EXPECT_EQ(Kinds(Notices.Take()),
              (std::vector<std::pair<UINT, LPARAM>>{{MM_WOM_DONE, A.Address()}, {MM_WOM_DONE, B.Address()}}));
    EXPECT_EQ(waveOutClose(H), 0u);
}

TEST_F(SimCard, CaptureFillsBuffersInOrderAndCountsFramesWhenTheQueueIsDry) {
    const HWAVEIN H = OpenIn(F);
    TBuffer A(100, F), B(100, F), C(100, F);
    Queue(H, A);
    Queue(H, B);
    Queue(H, C);
    Card.AdvanceFrames(1000);
    EXPECT_EQ(Position(H), 0u) << "nothing is recorded before the start";
    ASSERT_EQ(waveInStart(H), 0u);
    // Fills A and B and half of C, so two buffers come back while the position already counts the
    // frames in the third.
    Card.AdvanceFrames(250);
    EXPECT_EQ(Position(H), 250u);
    auto Got = Notices.Take();
    EXPECT_EQ(Kinds(Got), (std::vector<std::pair<UINT, LPARAM>>{
                              {MM_WIM_OPEN, 0}, {MM_WIM_DATA, A.Address()}, {MM_WIM_DATA, B.Address()}}));
    EXPECT_EQ(Got[1].WParam, H);
    EXPECT_EQ(A.Header.dwBytesRecorded, A.Header.dwBufferLength);
    EXPECT_EQ(A.Header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);

    // The first 50 frames complete C and the other 1000 find the queue empty: 250 + 1050 = 1300.
    Card.AdvanceFrames(1050);
    EXPECT_EQ(Kinds(Notices.Take()), (std::vector<std::pair<UINT, LPARAM>>{{MM_WIM_DATA, C.Address()}}));
    EXPECT_EQ(Position(H), 1300u) << "frames that found no buffer still count";
    // Recording resumes with the newly queued buffer, without another waveInStart.
    Queue(H, A);
    Card.AdvanceFrames(100);
    EXPECT_EQ(Kinds(Notices.Take()), (std::vector<std::pair<UINT, LPARAM>>{{MM_WIM_DATA, A.Address()}}));
    CloseIn(H, {&A, &B, &C});
}

TEST_F(SimCard, ResetReturnsWhatBuffersHoldAndKeepsThePositionInStepWithTheQueuedFrames) {
    const HWAVEIN H = OpenIn(F);
    TBuffer A(100, F), B(100, F);
    Queue(H, A);
    Queue(H, B);
    ASSERT_EQ(waveInStart(H), 0u);
    Card.AdvanceFrames(30);
    Notices.Take();
    // Both buffers come back in queue order although only A holds data: 30 frames in A and none in
    // B.
    ASSERT_EQ(waveInReset(H), 0u);
    EXPECT_EQ(Kinds(Notices.Take()),
              (std::vector<std::pair<UINT, LPARAM>>{{MM_WIM_DATA, A.Address()}, {MM_WIM_DATA, B.Address()}}));
    EXPECT_EQ(A.Header.dwBytesRecorded, 30u * F.nBlockAlign);
    EXPECT_EQ(B.Header.dwBytesRecorded, 0u);
    // 30 frames recorded, 70 left in A and 100 in B make 200, so the position matches the total
    // length of the buffers handed in.
    EXPECT_EQ(Position(H), 200u) << "the unfilled rest of the returned buffers counts as passed";
    Card.AdvanceFrames(500);
    EXPECT_EQ(Position(H), 200u) << "a stopped device does not count";
    Queue(H, A);
    ASSERT_EQ(waveInStart(H), 0u);
    Card.AdvanceFrames(10);
    // The position carries on from 200 after the restart instead of starting at zero.
    EXPECT_EQ(Position(H), 210u);
    CloseIn(H, {&A, &B});
}

TEST_F(SimCard, VirtualTimeMovesOnlyWhenAdvancedAndDrivesTheTimeOfDay) {
    const HWAVEIN H = OpenIn(F);
    TBuffer A(48, F);
    Queue(H, A);
    ASSERT_EQ(waveInStart(H), 0u);
    // The time of day is a fraction of a day, so the virtual clock starts at noon.
    EXPECT_DOUBLE_EQ(TimeOfDay(), 0.5);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ProcessMessages();
    // At 48000 Hz the 30 ms just slept would be 1440 frames; the position shows that real time
    // does not count.
    EXPECT_EQ(Position(H), 0u);
    EXPECT_EQ(Notices.Take().size(), 1u);  // the open only
    Card.Advance(std::chrono::milliseconds(1500));
    EXPECT_EQ(Position(H), 72000u);
    // 1.5 s are 1.5 / 86400 of a day, and the same step gave 1.5 * 48000 = 72000 frames above, so
    // both follow one clock.
    EXPECT_DOUBLE_EQ(TimeOfDay(), 0.5 + 1.5 / 86400);
    CloseIn(H, {&A});
}

TEST_F(SimCard, FreeRunningAdvancesTheClockWheneverTheLoopIsIdle) {
    const HWAVEIN H = OpenIn(F);
    TBuffer A(4800, F), B(4800, F);
    Queue(H, A);
    Queue(H, B);
    ASSERT_EQ(waveInStart(H), 0u);
    Card.SetFreeRunning(true);
    // Nothing advances the clock by hand here, so the wait can succeed only if the idle loop does
    // it. The three notices are the open and the two full buffers.
    const bool Done = RunUntil([&] { return Notices.Got.size() == 3; }, std::chrono::seconds(5));
    Card.SetFreeRunning(false);
    EXPECT_TRUE(Done);
    // Two buffers of 4800 frames take 9600 / 48000 = 0.2 s of virtual time.
    EXPECT_GE(Card.Now(), std::chrono::milliseconds(200));
    CloseIn(H, {&A, &B});
}

TEST(SimCardRealTime, PlaysAndRecordsAtTheSamplingRate) {
    TSimCard Card{TClockMode::RealTime};
    Card.Bench().SetFixture(TFixture::Calibration);
    TNotices Notices;
    const WAVEFORMATEX F = Format(44100);
    // 1 kHz, exactly 100 periods per buffer, looping.
    HWAVEOUT Out = 0;
    ASSERT_EQ(waveOutOpen(&Out, Card.OutputDeviceId(), &F, Notices.Target, 0, CALLBACK_WINDOW), 0u);
    TBuffer Tone(4410, F);
    for (DWORD I = 0; I < 4410; ++I)
        Put16(Tone, I, 2, 0.5L * std::sin(2 * std::numbers::pi_v<long double> * I / 44.1L));
    // Both flags on one header make a loop of that single buffer.
    Tone.Header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    Tone.Header.dwLoops = 0xFFFFFFFF;
    ASSERT_EQ(waveOutPrepareHeader(Out, &Tone.Header, sizeof(WAVEHDR)), 0u);
    ASSERT_EQ(waveOutWrite(Out, &Tone.Header, sizeof(WAVEHDR)), 0u);

    HWAVEIN H = 0;
    ASSERT_EQ(waveInOpen(&H, Card.InputDeviceId(), &F, Notices.Target, 0, CALLBACK_WINDOW), 0u);
    // The device holds the addresses of the queued headers, and unique_ptr keeps each buffer in
    // place while the vector grows.
    std::vector<std::unique_ptr<TBuffer>> Buffers;
    for (int N = 0; N < 3; ++N) {
        Buffers.push_back(std::make_unique<TBuffer>(4410, F));
        ASSERT_EQ(waveInPrepareHeader(H, &Buffers.back()->Header, sizeof(WAVEHDR)), 0u);
        ASSERT_EQ(waveInAddBuffer(H, &Buffers.back()->Header, sizeof(WAVEHDR)), 0u);
    }
    const auto Start = std::chrono::steady_clock::now();
    ASSERT_EQ(waveInStart(H), 0u);
    // Two notices for the opens and three for the full buffers make five.
    EXPECT_TRUE(RunUntil([&] { return Notices.Got.size() == 5; }, std::chrono::seconds(10)));
    const auto Elapsed = std::chrono::steady_clock::now() - Start;
    // 0.3 s of audio cannot arrive sooner than 0.3 s.
    EXPECT_GE(Elapsed, std::chrono::milliseconds(295));
    MMTIME Time{TIME_SAMPLES, {}};
    ASSERT_EQ(waveInGetPosition(H, &Time, sizeof Time), 0u);
    // Three buffers of 4410 frames are 13230; the device keeps counting after the last one is
    // full, so the position may already be larger.
    EXPECT_GE(Time.u.sample, 13230u);
    // Each buffer holds the tone, in whatever phase the input met it.
    for (auto& B : Buffers) {
        std::complex<long double> Bin = 0;
        for (DWORD I = 0; I < 4410; ++I)
            Bin += B->Sample(I, 1) * std::polar(1.0L, -2 * std::numbers::pi_v<long double> * I / 44.1L);
        // Only the magnitude is compared, 0.5 * 4410 / 2 = 1102.5. The starting phase is unknown,
        // but a buffer spans 100 whole periods, so it does not affect the magnitude.
        EXPECT_NEAR(static_cast<double>(std::abs(Bin)), 0.5 * 4410 / 2, 1);
    }
    ASSERT_EQ(waveInReset(H), 0u);
    for (auto& B : Buffers) EXPECT_EQ(waveInUnprepareHeader(H, &B->Header, sizeof(WAVEHDR)), 0u);
    EXPECT_EQ(waveInClose(H), 0u);
    ASSERT_EQ(waveOutReset(Out), 0u);
    EXPECT_EQ(waveOutUnprepareHeader(Out, &Tone.Header, sizeof(WAVEHDR)), 0u);
    EXPECT_EQ(waveOutClose(Out), 0u);
}

TEST_F(SimCard, EveryCallFailsOnRequestOnceOrFromTheNthCallOn) {
    const HWAVEIN H = OpenIn(F);
    TBuffer A(100, F), B(100, F);
    // A fault belongs to one kind of call and is used up when it strikes, so the same prepare
    // succeeds when repeated.
    Card.InputFaults()[TWaveCall::Prepare].FailOnce(MMSYSERR_NOMEM);
    EXPECT_EQ(waveInPrepareHeader(H, &A.Header, sizeof A.Header), MMSYSERR_NOMEM);
    // A refused prepare has to leave the header unmarked.
    EXPECT_EQ(A.Header.dwFlags & WHDR_PREPARED, 0u);
    EXPECT_EQ(waveInPrepareHeader(H, &A.Header, sizeof A.Header), 0u);
    EXPECT_EQ(waveInPrepareHeader(H, &B.Header, sizeof B.Header), 0u);

    // From the second call on: the first add passes, the rest fail and queue nothing.
    Card.InputFaults()[TWaveCall::Queue].FailFrom(MMSYSERR_ERROR, 2);
    EXPECT_EQ(waveInAddBuffer(H, &A.Header, sizeof A.Header), 0u);
    EXPECT_EQ(waveInAddBuffer(H, &B.Header, sizeof B.Header), MMSYSERR_ERROR);
    EXPECT_EQ(waveInAddBuffer(H, &B.Header, sizeof B.Header), MMSYSERR_ERROR);
    EXPECT_EQ(B.Header.dwFlags & WHDR_INQUEUE, 0u);
    // FailFrom keeps failing until it is cleared, unlike FailOnce.
    Card.InputFaults()[TWaveCall::Queue].Clear();

    Card.InputFaults()[TWaveCall::Start].FailOnce(MMSYSERR_NOTENABLED);
    EXPECT_EQ(waveInStart(H), MMSYSERR_NOTENABLED);
    Card.InputFaults()[TWaveCall::Reset].FailOnce(MMSYSERR_HANDLEBUSY);
    EXPECT_EQ(waveInReset(H), MMSYSERR_HANDLEBUSY);
    EXPECT_NE(A.Header.dwFlags & WHDR_INQUEUE, 0u) << "a refused reset leaves the buffers queued";
    Card.InputFaults()[TWaveCall::GetPosition].FailOnce(MMSYSERR_ERROR);
    MMTIME Time{TIME_SAMPLES, {}};
    EXPECT_EQ(waveInGetPosition(H, &Time, sizeof Time), MMSYSERR_ERROR);
    // The refused reset left A queued, so this second one has to return it before A can be
    // unprepared.
    ASSERT_EQ(waveInReset(H), 0u);
    Card.InputFaults()[TWaveCall::Unprepare].FailOnce(MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInUnprepareHeader(H, &A.Header, sizeof A.Header), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInUnprepareHeader(H, &A.Header, sizeof A.Header), 0u);
    EXPECT_EQ(waveInUnprepareHeader(H, &B.Header, sizeof B.Header), 0u);
    Card.InputFaults()[TWaveCall::Close].FailOnce(MMSYSERR_ERROR);
    EXPECT_EQ(waveInClose(H), MMSYSERR_ERROR);
    // The failed close left the handle open, so it can and must be closed again.
    EXPECT_EQ(waveInClose(H), 0u);

    Card.OutputFaults()[TWaveCall::GetDevCaps].FailOnce(MMSYSERR_NODRIVER);
    WAVEOUTCAPSA Caps{};
    EXPECT_EQ(waveOutGetDevCapsA(Card.OutputDeviceId(), &Caps, sizeof Caps), MMSYSERR_NODRIVER);
    // The 2 lets one open pass and makes the second fail: OpenOut below is the first call and the
    // direct waveOutOpen the second.
    Card.OutputFaults()[TWaveCall::Open].FailOnce(MMSYSERR_ALLOCATED, 2);
    const HWAVEOUT Out = OpenOut(F);
    EXPECT_EQ(waveOutClose(Out), 0u);
    HWAVEOUT Refused = NoHandle;
    EXPECT_EQ(waveOutOpen(&Refused, Card.OutputDeviceId(), &F, Notices.Target, 0, CALLBACK_WINDOW),
              MMSYSERR_ALLOCATED);
    // Set before the device is opened; the fault waits through the open and the prepare for the
    // next write.
    Card.OutputFaults()[TWaveCall::Queue].FailOnce(MMSYSERR_NOMEM);
    const HWAVEOUT Again = OpenOut(F);
    TBuffer O(100, F);
    ASSERT_EQ(waveOutPrepareHeader(Again, &O.Header, sizeof O.Header), 0u);
    EXPECT_EQ(waveOutWrite(Again, &O.Header, sizeof O.Header), MMSYSERR_NOMEM);
    // A queued buffer would make this close fail with WAVERR_STILLPLAYING, so its success shows
    // that the refused write left the queue empty.
    EXPECT_EQ(waveOutClose(Again), 0u) << "a refused write queued nothing";
}
