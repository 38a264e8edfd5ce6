// The capture's lead on the test server's loopback: a capture that starts
// while the playback runs records what it plays from the lead on.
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

// A left channel that is never silent, so the first frame that is not
// silence is the first one played.
std::vector<std::int16_t> Ramp(std::size_t Frames) {
    std::vector<std::int16_t> Samples;
    for (std::size_t i = 0; i < Frames; ++i) {
        Samples.push_back(static_cast<std::int16_t>(i * 7 - 15000));
        Samples.push_back(0);
    }
    return Samples;
}

class AlsaLead : public testing::Test {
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

TEST_F(AlsaLead, CannotTellWithoutARunningPlayback) {
    alsatest::TRecorder Recorder;
    ASSERT_EQ(Recorder.Open(Input), MMSYSERR_NOERROR);
    DWORD Frames = 0;
    EXPECT_EQ(Recorder.Lead(Frames), MMSYSERR_NOTSUPPORTED);
}

TEST_F(AlsaLead, CaptureHoldsThePlayedSignalFromItsLeadOn) {
    // The capture starts as soon as the lead is known after the playback's
    // start, and some time later.
    for (const std::chrono::milliseconds Later : {0ms, 0ms, 0ms, 40ms, 300ms}) {
        SCOPED_TRACE(Later.count());
        alsatest::TLoopPlayer Player(Ramp(4410));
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
