// The whole meter on a real (paced) device: the command-line program's
// calibration and measurement over the test server's loopback, where both
// inputs see what the output plays, as in the calibration wiring.
#include <gtest/gtest.h>

#include "uAlsaBackend.h"
#include "uAlsaTestServer.h"
#include "uCommands.h"
#include "uSimCard.h"
#include "uSoundCards.h"

TEST(AlsaCalibration, CalibratesOverTheLoopback) {
    SKIP_WITHOUT_TEST_SERVER();
    platform::alsa::Register();
    TSoundCards Cards(platform::sim::TClockMode::RealTime);
    TMeasureOptions Options;
    Options.Output = "Tarvik loopback output";
    Options.Input = "Tarvik loopback monitor";
    Options.Seconds = 1;
    Options.Log = true;
    Options.Yes = true;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int Status = RunMeasure(Options, Cards);
    const std::string Log = testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Status, ExitDone) << Log;
    EXPECT_NE(Log.find("Calibration done."), std::string::npos) << Log;
}
