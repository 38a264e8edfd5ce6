// The command-line program ended by a signal in each stage of a run, its
// output and input on two control devices of one sound server: the playback
// and capture volumes of the server hold exactly what they held before.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "uAlsaTestProgram.h"
#include "uAlsaTestServer.h"

using namespace std::chrono_literals;

namespace {

struct TLevels {
    std::string Playback, Capture;
    bool operator==(const TLevels&) const = default;
};

// Both are seen through either control device.
TLevels Levels() {
    return {alsatest::RawVolumes("tarvik_loop", "Master", "Playback"),
            alsatest::RawVolumes("tarvik_monitor", "Capture", "Capture")};
}

std::ostream& operator<<(std::ostream& Out, const TLevels& Levels) {
    return Out << "playback " << Levels.Playback << ", capture " << Levels.Capture;
}

const std::vector<std::string> MeasureOnTwoCtls = {"measure", "--output", "Tarvik loopback output", "--input",
                                                   "Tarvik loopback monitor", "--seconds", "20", "--yes"};

}  // namespace

TEST(AlsaSignals, EveryStageEndedBySigintOrSigtermGivesTheLevelsBackExactly) {
    SKIP_WITHOUT_TEST_SERVER();
    struct TStage {
        const char* Name;
        const char* After;  // the stderr line the stage begins with
        std::chrono::milliseconds Delay;
    };
    const TStage Stages[] = {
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
    for (const int Signal : {SIGINT, SIGTERM})
        for (const TStage& Stage : Stages) {
            SCOPED_TRACE(std::string(Stage.Name) + (Signal == SIGINT ? ", SIGINT" : ", SIGTERM"));
            alsatest::TProgram Program(MeasureOnTwoCtls);
            ASSERT_TRUE(Program.WaitForLine(Stage.After, 20s)) << Program.Errors();
            std::this_thread::sleep_for(Stage.Delay);
            Program.Signal(Signal);
            ASSERT_TRUE(Program.Wait(10s)) << Program.Errors();
            EXPECT_EQ(Program.Status(), 128 + Signal) << Program.Errors();
            EXPECT_EQ(Levels(), Before) << Program.Errors();
        }
    // The other tests play and capture at the levels the server had.
    alsatest::SetRawVolumes("tarvik_loop", "Master", Found.Playback);
    alsatest::SetRawVolumes("tarvik_monitor", "Capture", Found.Capture);
}
