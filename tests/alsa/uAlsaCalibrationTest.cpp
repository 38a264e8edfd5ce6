// The whole meter on a real (paced) device: the command-line program's
// calibration and measurement over the test server's loopback, where both
// inputs see what the output plays, as in the calibration wiring.
#include <gtest/gtest.h>

#include <cmath>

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

// The sweep on the paced device: the calibration with the sweep's stage,
// then a period of the sweep. The loopback keeps both inputs on the output,
// so the curve is that of a short: far below the reference resistor at
// every tone.
TEST(AlsaCalibration, SweepsOverTheLoopback) {
    SKIP_WITHOUT_TEST_SERVER();
    platform::alsa::Register();
    TSoundCards Cards(platform::sim::TClockMode::RealTime);
    TSweepOptions Options;
    Options.SetUp.Output = "Tarvik loopback output";
    Options.SetUp.Input = "Tarvik loopback monitor";
    Options.SetUp.Seconds = 1;
    Options.SetUp.Log = true;
    Options.SetUp.Yes = true;
    Options.SetUp.VirtualTime = false;
    testing::internal::CaptureStderr();
    TSweepResult Result;
    const int Status = MeasureSweep(Options, Cards, Result);
    const std::string Log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(Status, ExitDone) << Log;
    EXPECT_NE(Log.find("Sweep calibration: gain "), std::string::npos) << Log;
    EXPECT_EQ(Result.Periods, 1u);
    ASSERT_EQ(Result.Curve.size(), Result.Plan.Bins.size());
    ASSERT_GT(Result.Curve.size(), 200u);
    for (const TSweepPoint& Point : Result.Curve)
        EXPECT_LT(std::hypot(Point.Z.Re, Point.Z.Im), 0.01L * Options.SetUp.Resistor) << Point.Freq;
}
