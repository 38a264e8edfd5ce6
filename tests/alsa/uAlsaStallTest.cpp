// A sound server that stops answering (SIGSTOP) with its sockets open: no
// wait without a bound, and no mixer level given up on. The levels the
// meter changed are given back, or kept in its journal for the next start,
// which gives them back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "uAlsaBackend.h"
#include "uAlsaTestProgram.h"
#include "uAlsaTestServer.h"
#include "uMixer.h"

using namespace std::chrono_literals;

namespace {

using TClock = std::chrono::steady_clock;

using alsatest::Levels;

// The test's own state folder, so that the journals counted are the runs'.
class AlsaStalls : public testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_SERVER();
        std::filesystem::remove_all(FState);
        FFound = Levels();
        alsatest::Amixer("tarvik_loop", "sset Master 43%");
        alsatest::Amixer("tarvik_monitor", "sset Capture 39%");
        FBefore = Levels();
    }
    void TearDown() override {
        if (FFound.Playback.empty()) return;
        alsatest::SetLevels(FFound);
        std::filesystem::remove_all(FState);
    }

    std::size_t Journals() const { return alsatest::JournalsIn(FState); }

    // What a run left: its levels given back, or kept in a journal that the
    // next start gives back before it changes anything.
    void ExpectTheLevelsBackByTheNextStart(const std::string& Errors) {
        if (Levels() == FBefore && Journals() == 0) return;
        EXPECT_EQ(Journals(), 1u) << "levels changed and no journal: " << Levels() << "\n" << Errors;
        alsatest::ExpectTheNextStartRestores(Measure("1"), Environment, FState, FBefore);
    }

    const std::filesystem::path FState = std::filesystem::path(testing::TempDir()) / "tarvik-stall-test";
    const std::vector<std::string> Environment = {"XDG_STATE_HOME=" + FState.string()};
    static std::vector<std::string> Measure(const char* Seconds) {
        return {"measure",
                "--output",
                "Tarvik loopback output",
                "--input",
                "Tarvik loopback monitor",
                "--seconds",
                Seconds,
                "--yes"};
    }
    alsatest::TLevels FFound, FBefore;
};

}  // namespace

// The server stops in each stage of a run and stays stopped: the run ends
// within 3 s with status 3 and one line naming the device.
TEST_F(AlsaStalls, ARunOnAStoppedServerEndsWithin3sWithStatus3AndOneLine) {
    const alsatest::TStage Stages[] = {
        {"offset calibration", "Calibration:", 300ms},
        {"amplitude calibration", "Calibration:", 1500ms},
        {"measurement", "Measurement:", 500ms},
    };
    for (const alsatest::TStage& Stage : Stages) {
        SCOPED_TRACE(Stage.Name);
        alsatest::TProgram Program(Measure("20"), Environment);
        ASSERT_TRUE(Program.Reach(Stage)) << Program.Errors();
        alsatest::TStoppedServer Stopped;
        const auto StoppedAt = TClock::now();
        ASSERT_TRUE(Program.Wait(10s)) << Program.Errors();
        EXPECT_LT(TClock::now() - StoppedAt, 3s) << Program.Errors();
        Stopped.Resume();
        EXPECT_EQ(Program.Status(), 3) << Program.Errors();
        EXPECT_EQ(alsatest::MessageLines(Program.Errors()), 1u) << Program.Errors();
        EXPECT_NE(Program.Errors().find("device failed: \"Tarvik loopback "), std::string::npos)
            << Program.Errors();
        ExpectTheLevelsBackByTheNextStart(Program.Errors());
    }
}

// Stalls of 1.6 s (longer than a mixer call may take) while the run sets up
// its mixers and changes levels: whatever the run then does, no original
// level is lost.
TEST_F(AlsaStalls, ShortStallsDuringSetUpNeverLoseTheOriginals) {
    for (const auto After : {250ms, 350ms, 600ms, 1400ms}) {
        SCOPED_TRACE("stall after " + std::to_string(After.count()) + " ms");
        alsatest::TProgram Program(Measure("1"), Environment);
        std::this_thread::sleep_for(After);
        {
            alsatest::TStoppedServer Stopped;
            std::this_thread::sleep_for(1600ms);
        }
        ASSERT_TRUE(Program.Wait(30s)) << Program.Errors();
        ExpectTheLevelsBackByTheNextStart(Program.Errors());
    }
}

// In one process: a mixer that stops answering while the meter gives a level
// back keeps the original in the journal, and gives it back once it answers.
TEST_F(AlsaStalls, AMixerThatCannotGiveALevelBackKeepsItUntilItAnswers) {
    platform::alsa::Register();
    const std::string Card = alsatest::RawVolumes("tarvik_card", "PCM", "Playback");
    // This process's journal, in the server's state folder.
    const std::filesystem::path Journal = std::filesystem::path(TARVIK_PULSE_DIR) / "state/tarvik" /
                                          ("mixer-journal." + std::to_string(getpid()));
    std::vector<std::string> Log;
    const TMessageCallback Collect = [&Log](const std::string& Text, bool) { Log.push_back(Text); };
    {
        TMixer Out(nullptr, Collect);
        ASSERT_TRUE(Out.SetWaveOut(alsatest::OutputNamed("Tarvik test card")));
        Out.SetVolume(0, 0.5);
        Out.SetVolume(1, 0.5);
        ASSERT_NE(alsatest::RawVolumes("tarvik_card", "PCM", "Playback"), Card);
        ASSERT_TRUE(std::filesystem::exists(Journal));
        alsatest::THungCard Hung;
        Out.Init();
        EXPECT_TRUE(std::filesystem::exists(Journal)) << "the original not given back was dropped";
    }
    std::ifstream In(Journal);
    const std::string Kept((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_NE(Kept.find("control "), std::string::npos) << Kept;
    // Answering again: the next use of the mixer gives the level back
    // first, so that it is what the next run takes as its original and
    // leaves the card with.
    TMixer Again(nullptr, Collect);
    ASSERT_TRUE(Again.SetWaveOut(alsatest::OutputNamed("Tarvik test card")));
    Again.Init();
    EXPECT_EQ(alsatest::RawVolumes("tarvik_card", "PCM", "Playback"), Card) << testing::PrintToString(Log);
    EXPECT_FALSE(std::filesystem::exists(Journal));
}
