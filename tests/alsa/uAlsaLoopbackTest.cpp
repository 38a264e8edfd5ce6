// Playback into the test server's sink and capture of its monitor through the
// wave service: what is played comes back bit-exactly, in real time, and a
// capture holds it from its lead on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "uAlsaBackend.h"
#include "uAlsaTestServer.h"
#include "uAlsaTestStreams.h"
#include "uMMSystem.h"
#include "uMessageLoop.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// A stereo pattern in which every frame of one period differs; the two
// looping buffers get different halves, so a gap or a swap shows.
std::vector<std::int16_t> Pattern(std::size_t Frames) {
    std::vector<std::int16_t> Samples;
    for (std::size_t i = 0; i < Frames; ++i) {
        Samples.push_back(static_cast<std::int16_t>(i * 7 - 15000));
        Samples.push_back(static_cast<std::int16_t>(12000 - i * 5));
    }
    return Samples;
}

class AlsaLoopback : public testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_SERVER();
        alsa::Register();
        Output = alsatest::OutputNamed("Tarvik loopback output");
        Input = alsatest::InputNamed("Tarvik loopback monitor");
        ASSERT_GE(Output, 0);
        ASSERT_GE(Input, 0);
    }
    int Output = -1;
    int Input = -1;
};

}  // namespace

TEST_F(AlsaLoopback, LoopingPlaybackComesBackBitExactly) {
    alsatest::TLoopPlayer Player(Pattern(4410));
    ASSERT_EQ(Player.Start(Output), MMSYSERR_NOERROR);
    alsatest::TRecorder Recorder;
    ASSERT_EQ(Recorder.Start(Input), MMSYSERR_NOERROR);
    const std::size_t Wanted = 3 * alsatest::TestRate * 2;  // 3 s after the signal arrived
    std::size_t First = 0;
    EXPECT_TRUE(RunUntil(
        [&] {
            while (First < Recorder.Data.size() && Recorder.Data[First] == 0) ++First;
            return Recorder.Data.size() >= First + Wanted;
        },
        10s));

    // The first sample that is not silence starts a period somewhere; from
    // there on every sample must be the pattern's, without a gap.
    ASSERT_LE(First + Wanted, Recorder.Data.size());
    const std::vector<std::int16_t>& Played = Player.Samples;
    std::size_t Phase = 0;
    while (Phase < Played.size() && Played[Phase] != Recorder.Data[First]) Phase += 2;
    ASSERT_LT(Phase, Played.size()) << "the captured signal is not the played one";
    std::size_t Mismatches = 0;
    for (std::size_t k = 0; k < Wanted; ++k)
        if (Recorder.Data[First + k] != Played[(Phase + k) % Played.size()]) ++Mismatches;
    EXPECT_EQ(Mismatches, 0u);

    // Nothing was lost: the position runs ahead of what came back by at most
    // the queued buffers and the frames of the current read.
    const DWORD Position = Recorder.Position();
    const std::size_t Delivered = Recorder.Data.size() / 2;
    EXPECT_GE(Position, Delivered);
    EXPECT_LE(Position - Delivered,
              (alsatest::TRecorder::BufferCount + 1) * alsatest::TRecorder::BufferFrames);

    // Reset hands every queued buffer back at once, each exactly once.
    const std::size_t Before = Recorder.Returned;
    Recorder.Stop();
    EXPECT_EQ(Recorder.Returned - Before, alsatest::TRecorder::BufferCount);
}

TEST_F(AlsaLoopback, CaptureCannotTellItsLeadWithoutARunningPlayback) {
    alsatest::TRecorder Recorder;
    ASSERT_EQ(Recorder.Open(Input), MMSYSERR_NOERROR);
    DWORD Frames = 0;
    EXPECT_EQ(Recorder.Lead(Frames), MMSYSERR_NOTSUPPORTED);
}

// A capture that starts while the playback runs records what it plays from
// its lead on (the pattern's left channel is never silent).
TEST_F(AlsaLoopback, CaptureHoldsThePlayedSignalFromItsLeadOn) {
    // The capture starts as soon as the lead is known after the playback's
    // start, and some time later.
    for (const std::chrono::milliseconds Later : {0ms, 0ms, 0ms, 40ms, 300ms}) {
        SCOPED_TRACE(Later.count());
        alsatest::TLoopPlayer Player(Pattern(4410));
        ASSERT_EQ(Player.Start(Output), MMSYSERR_NOERROR);
        alsatest::TRecorder Recorder;
        ASSERT_EQ(Recorder.Open(Input), MMSYSERR_NOERROR);
        DWORD Lead = 0;
        ASSERT_TRUE(RunUntil([&] { return Recorder.Lead(Lead) == MMSYSERR_NOERROR; }, 2s))
            << "the playback never ran";
        alsatest::PumpFor(Later);
        ASSERT_EQ(Recorder.Lead(Lead), MMSYSERR_NOERROR);
        ASSERT_EQ(Recorder.Start(), MMSYSERR_NOERROR);
        const std::size_t Wanted = (Lead + alsatest::TRecorder::BufferFrames) * 2;
        ASSERT_TRUE(RunUntil([&] { return Recorder.Data.size() >= Wanted; }, 10s));
        std::size_t First = 0;
        while (First < Recorder.Data.size() && Recorder.Data[First] == 0) First += 2;
        std::printf("lead %u frames, first frame played %zu\n", static_cast<unsigned>(Lead), First / 2);
        EXPECT_LE(First / 2, Lead);
        // A block from the lead on holds the ramp in every frame.
        std::size_t Silent = 0;
        for (std::size_t k = Lead * 2; k < Wanted; k += 2) Silent += Recorder.Data[k] == 0;
        EXPECT_EQ(Silent, 0u);
    }
}
