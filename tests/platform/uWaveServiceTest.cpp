// The checks and bookkeeping of the wave service itself, seen through the
// simulated card.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "uMMSystem.h"
#include "uSimCard.h"
#include "uSimRig.h"

using namespace platform;
using namespace platform::sim;
using namespace rig;

namespace {

// Each test gets its own card on a virtual clock, moved on by AdvanceFrames. F is 16-bit stereo,
// so a frame has 4 bytes and a second has 176400.
class WaveService : public ::testing::Test {
  protected:
    TSimCard Card{TClockMode::Virtual};
    TNotices Notices;
    WAVEFORMATEX F = Format(44100);
};

// Size must not exceed the 256 bytes of the local buffer; the x filler shows up in the result if
// the terminator is missing.
std::string OutText(MMRESULT Code, UINT Size, MMRESULT& Result) {
    char Text[256];
    std::memset(Text, 'x', sizeof Text);
    Result = waveOutGetErrorTextA(Code, Text, Size);
    return std::string(Text, strnlen(Text, sizeof Text));
}

}  // namespace

TEST(WaveErrorText, EveryCodeHasItsTextAndOthersAreReported) {
    const MMRESULT Codes[] = {
        MMSYSERR_ERROR,       MMSYSERR_BADDEVICEID, MMSYSERR_NOTENABLED, MMSYSERR_ALLOCATED,
        MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER,    MMSYSERR_NOMEM,      MMSYSERR_NOTSUPPORTED,
        MMSYSERR_BADERRNUM,   MMSYSERR_INVALFLAG,   MMSYSERR_INVALPARAM, MMSYSERR_HANDLEBUSY,
        WAVERR_BADFORMAT,     WAVERR_STILLPLAYING,  WAVERR_UNPREPARED,   WAVERR_SYNC};
    std::vector<std::string> Seen;
    for (MMRESULT Code : Codes) {
        // Starts as a nonzero value, so a result that was never written cannot pass for success.
        MMRESULT Result = 1;
        const std::string Text = OutText(Code, 128, Result);
        EXPECT_EQ(Result, MMSYSERR_NOERROR) << Code;
        EXPECT_GT(Text.size(), 10u) << Code;
        EXPECT_LT(Text.size(), 128u) << Code;
        // No two codes may share a text, so each one is looked up among those seen before.
        EXPECT_EQ(std::count(Seen.begin(), Seen.end(), Text), 0) << Code;
        Seen.push_back(Text);
        char In[128];
        EXPECT_EQ(waveInGetErrorTextA(Code, In, sizeof In), MMSYSERR_NOERROR);
        EXPECT_EQ(Text, In);
    }
    MMRESULT Result = 0;
    EXPECT_EQ(OutText(WAVERR_BADFORMAT, 128, Result),
              "The specified format is not supported or cannot be translated.");
    // Room for 11 bytes means 10 characters and the terminator.
    EXPECT_EQ(OutText(WAVERR_BADFORMAT, 11, Result), "The specif") << "cut to the room given";
    EXPECT_EQ(OutText(999, 128, Result), "");
    EXPECT_EQ(Result, MMSYSERR_BADERRNUM);
    // A mixer code is not covered by the wave texts and is treated like an unknown number.
    EXPECT_EQ(OutText(MIXERR_INVALLINE, 128, Result), "");
    EXPECT_EQ(Result, MMSYSERR_BADERRNUM);
    EXPECT_EQ(waveOutGetErrorTextA(0, nullptr, 128), MMSYSERR_INVALPARAM);
}

TEST_F(WaveService, OpenChecksItsArguments) {
    // Takes the format by value, so each case alters its own copy and F stays valid for the
    // others.
    auto Bad = [](WAVEFORMATEX With, auto Change) {
        Change(With);
        return With;
    };
    // Format(44100, 24, 2) has a matching block align and byte rate, so the sample size alone is
    // at fault. The last two cases contradict the other fields: 2 channels of 16 bits need a block
    // align of 4, and 44100 frames a second need 176400 bytes.
    const struct {
        const char* What;
        UINT Device;
        WAVEFORMATEX Format;
        bool LiveTarget;
        DWORD Flags;
        MMRESULT Expected;
    } Cases[] = {
        {"no such device", 7, F, true, CALLBACK_WINDOW, MMSYSERR_BADDEVICEID},
        {"function callback", 0, F, true, 0x30000, MMSYSERR_INVALFLAG},
        {"unknown flag", 0, F, true, CALLBACK_WINDOW | 0x4, MMSYSERR_INVALFLAG},
        {"dead target", 0, F, false, CALLBACK_WINDOW, MMSYSERR_INVALPARAM},
        {"24 bits", 0, Format(44100, 24, 2), true, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"3 channels", 0, Bad(F, [](auto& W) { W.nChannels = 3; }), true, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"not PCM", 0, Bad(F, [](auto& W) { W.wFormatTag = 3; }), true, CALLBACK_WINDOW, WAVERR_BADFORMAT},
        {"block align", 0, Bad(F, [](auto& W) { W.nBlockAlign = 2; }), true, CALLBACK_WINDOW,
         WAVERR_BADFORMAT},
        {"byte rate", 0, Bad(F, [](auto& W) { W.nAvgBytesPerSec = 1; }), true, CALLBACK_WINDOW,
         WAVERR_BADFORMAT},
    };
    for (const auto& C : Cases) {
        HWAVEOUT H = 0;
        // 12345 stands for a target that was never allocated.
        EXPECT_EQ(waveOutOpen(&H, C.Device, &C.Format, C.LiveTarget ? Notices.Target : 12345, 0, C.Flags),
                  C.Expected)
            << C.What;
        // A refused open must leave the caller's handle untouched.
        EXPECT_EQ(H, 0u) << C.What;
    }
    HWAVEIN In = 0;
    EXPECT_EQ(waveInOpen(&In, 0, nullptr, Notices.Target, 0, CALLBACK_WINDOW), MMSYSERR_INVALPARAM);
    // Refused opens post no open message either.
    EXPECT_TRUE(Notices.Take().empty());
}

// Takes one header through its life: unprepared, prepared, queued, done, unprepared again. The
// order matters, since each refused call must leave the header in a state from which the next step
// still works.
TEST_F(WaveService, HeadersMustBePreparedAndOutOfTheQueueWhereItMatters) {
    HWAVEOUT H = 0;
    ASSERT_EQ(waveOutOpen(&H, 0, &F, Notices.Target, 0, CALLBACK_WINDOW), 0u);
    TBuffer A(100, F);
    EXPECT_EQ(waveOutWrite(H, &A.Header, sizeof A.Header), WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutUnprepareHeader(H, &A.Header, sizeof A.Header), 0u) << "never prepared: a no-op";
    EXPECT_EQ(waveOutPrepareHeader(H, &A.Header, sizeof A.Header - 1), MMSYSERR_INVALPARAM);
    ASSERT_EQ(waveOutPrepareHeader(H, &A.Header, sizeof A.Header), 0u);
    EXPECT_EQ(A.Header.dwFlags, WHDR_PREPARED);
    EXPECT_EQ(waveOutPrepareHeader(H, &A.Header, sizeof A.Header), 0u) << "prepared twice";
    // 102 / 4 is 25.5 frames. The refused write does not queue the header, so it can be written
    // once the length is back at 400.
    A.Header.dwBufferLength = 102;  // not a whole number of 4-byte frames
    EXPECT_EQ(waveOutWrite(H, &A.Header, sizeof A.Header), MMSYSERR_INVALPARAM);
    A.Header.dwBufferLength = 400;
    ASSERT_EQ(waveOutWrite(H, &A.Header, sizeof A.Header), 0u);
    EXPECT_EQ(waveOutWrite(H, &A.Header, sizeof A.Header), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInAddBuffer(H, &A.Header, sizeof A.Header), MMSYSERR_INVALHANDLE) << "an output handle";
    // The buffer holds 100 frames, so this plays it to the end and takes it out of the queue.
    Card.AdvanceFrames(100);
    EXPECT_EQ(waveOutUnprepareHeader(H, &A.Header, sizeof A.Header), 0u);
    // Unpreparing clears WHDR_PREPARED but keeps WHDR_DONE.
    EXPECT_EQ(A.Header.dwFlags, WHDR_DONE);
    EXPECT_EQ(waveOutClose(H), 0u);
    const auto Got = Notices.Take();
    // Open, done and close; the refused calls in between add nothing.
    ASSERT_EQ(Got.size(), 3u);
    EXPECT_EQ(Got[1].Msg, MM_WOM_DONE);
}

TEST_F(WaveService, PositionComesInTheAskedTimeFormatOrInSamples) {
    HWAVEIN H = 0;
    ASSERT_EQ(waveInOpen(&H, 0, &F, 0, 0, 0), 0u) << "no callback";
    ASSERT_EQ(waveInStart(H), 0u);
    // 4410 frames are 17640 bytes, or 100 ms at 44100 Hz, the values expected below.
    Card.AdvanceFrames(4410);
    MMTIME Time{TIME_BYTES, {}};
    ASSERT_EQ(waveInGetPosition(H, &Time, sizeof Time), 0u);
    EXPECT_EQ(Time.u.cb, 4410u * 4);
    Time.wType = TIME_MS;
    ASSERT_EQ(waveInGetPosition(H, &Time, sizeof Time), 0u);
    EXPECT_EQ(Time.u.ms, 100u);
    Time.wType = 8;  // SMPTE is not offered
    ASSERT_EQ(waveInGetPosition(H, &Time, sizeof Time), 0u);
    // An unsupported format is not an error: the service answers in samples and rewrites wType.
    // Callers must therefore look at wType before they read the union.
    EXPECT_EQ(Time.wType, TIME_SAMPLES);
    EXPECT_EQ(Time.u.sample, 4410u);
    EXPECT_EQ(waveInGetPosition(H, &Time, 8), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveInClose(H), 0u);
    // Opened without a callback, the handle posts neither an open nor a close message.
    EXPECT_TRUE(Notices.Take().empty());
}
