// The command-line program ended by a signal in each stage of a run, its
// output and input on two control devices of one sound server: the playback
// and capture volumes of the server hold exactly what they held before.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "uAlsaTestProgram.h"
#include "uAlsaTestServer.h"

using namespace std::chrono_literals;

namespace {

using alsatest::Levels;
using alsatest::TLevels;

const std::vector<std::string> MeasureOnTwoCtls = {
    "measure", "--output", "Tarvik loopback output", "--input", "Tarvik loopback monitor", "--seconds",
    "20",      "--yes"};

}  // namespace

// SIGHUP (a closed terminal) and SIGQUIT end the program as SIGINT and
// SIGTERM do: levels back, the signal's status.
TEST(AlsaSignals, EveryStageEndedByASignalGivesTheLevelsBackExactly) {
    SKIP_WITHOUT_TEST_SERVER();
    const alsatest::TStage Stages[] = {
        {"start", "Calibration:", 0ms},
        {"offset calibration", "Calibration:", 700ms},
        {"amplitude calibration", "Calibration:", 2000ms},
        {"measurement", "Measurement:", 1000ms},
    };
    const TLevels Found = Levels();
    alsatest::Amixer("tarvik_loop", "sset Master 41%");
    alsatest::Amixer("tarvik_monitor", "sset Capture 37%");
    const TLevels Before = Levels();
    ASSERT_NE(Before.Playback.find(' '), std::string::npos) << Before;
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        for (const alsatest::TStage& Stage : Stages) {
            SCOPED_TRACE(std::string(Stage.Name) + ", " + sigabbrev_np(Signal));
            alsatest::TProgram Program(MeasureOnTwoCtls);
            ASSERT_TRUE(Program.Reach(Stage)) << Program.Errors();
            Program.Signal(Signal);
            ASSERT_TRUE(Program.Wait(10s)) << Program.Errors();
            EXPECT_EQ(Program.Status(), 128 + Signal) << Program.Errors();
            EXPECT_EQ(Levels(), Before) << Program.Errors();
        }
    // The other tests play and capture at the levels the server had.
    alsatest::SetLevels(Found);
}

// SIGKILL leaves the levels as the meter set them, and its journal of
// originals; the next start gives them back before it changes anything.
TEST(AlsaSignals, TheNextStartRestoresTheLevelsARunKilledInAnyStageLeft) {
    SKIP_WITHOUT_TEST_SERVER();
    const std::filesystem::path State = std::filesystem::path(testing::TempDir()) / "tarvik-journal-test";
    std::filesystem::remove_all(State);
    const std::vector<std::string> Environment = {"XDG_STATE_HOME=" + State.string()};
    const TLevels Found = Levels();
    alsatest::Amixer("tarvik_loop", "sset Master 43%");
    alsatest::Amixer("tarvik_monitor", "sset Capture 39%");
    const TLevels Before = Levels();
    const std::pair<const char*, std::chrono::milliseconds> Stages[] = {
        {"Calibration:", 700ms}, {"Calibration:", 2000ms}, {"Measurement:", 1000ms}};
    for (const auto& [After, Delay] : Stages) {
        SCOPED_TRACE(std::string(After) + " +" + std::to_string(Delay.count()) + " ms");
        {
            alsatest::TProgram Killed(MeasureOnTwoCtls, Environment);
            ASSERT_TRUE(Killed.WaitForLine(After, 20s)) << Killed.Errors();
            std::this_thread::sleep_for(Delay);
            Killed.Signal(SIGKILL);
            ASSERT_TRUE(Killed.Wait(10s));
        }
        EXPECT_NE(Levels(), Before);
        EXPECT_EQ(alsatest::JournalsIn(State), 1u);
        alsatest::ExpectTheNextStartRestores(MeasureOnTwoCtls, Environment, State, Before);
    }
    alsatest::SetLevels(Found);
    std::filesystem::remove_all(State);
}
