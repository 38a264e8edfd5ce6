// Readings on the realistic bench whose capture runs on another clock than
// its playback (two devices): from the second window on, the tones are read
// at their drifted frequencies, and every reading is within 0.02 % and three
// of its uncertainties of the part, its warning saying the correction; the
// first window, read before the offset is known, says that too.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "uFlawedBenchRun.h"

namespace {

TEST(ClockOffsetAccuracy, ReadingsAreCorrectedFromTheSecondWindowOn) {
    const TKnownPart Parts[] = {
        {"8.2mH", "l", 8.2e-3}, {"1mH", "l", 1e-3}, {"10uF", "c", 10e-6}, {"47ohm", "r", 47}};
    for (const double Ppm : {100.0, -150.0, 50.0})
        for (const TKnownPart& Part : Parts) {
            SCOPED_TRACE(std::string(Part.Text) + " at " + std::to_string(Ppm) + " ppm");
            TBenchFlaws Flaws;
            Flaws.ClockPpm = Ppm;
            const std::vector<nlohmann::json> Readings = MeasureFlawed(Part, Flaws, 3);
            for (std::size_t Index = 0; Index < Readings.size(); ++Index) {
                const nlohmann::json& Quality = Readings[Index]["quality"];
                EXPECT_NEAR(Quality["clock_ppm"].get<double>(), Ppm, 0.1 * std::fabs(Ppm));
                ASSERT_EQ(Quality["warnings"], nlohmann::json::array({"clock"})) << Quality.dump();
                if (Index == 0) continue;
                const TReadError Read = ReadError(Readings[Index], Part);
                EXPECT_LT(std::fabs(Read.Error), 2e-4) << Readings[Index].dump();
                EXPECT_LT(std::fabs(Read.Error), 3 * Read.U) << Readings[Index].dump();
            }
            EXPECT_GE(Readings.size(), 3u);
        }
}

// The text output says whether the reading took the offset out.
TEST(ClockOffsetAccuracy, TheWarningSaysWhetherTheOffsetWasCorrected) {
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    TMeasureOptions Options = OnTheBench();
    Options.Seconds = 2;
    Options.BenchFlaws.ClockPpm = 100;
    const TMeasured Result = MeasureOn(Cards, Options);
    ASSERT_EQ(Result.Status, 0) << Result.Err;
    const std::string Clock = "the output and input clocks differ by +100 ppm";
    const std::size_t First = Result.Out.find(Clock + ", not yet corrected\n");
    EXPECT_NE(First, std::string::npos) << Result.Out;
    EXPECT_NE(Result.Out.find(Clock + ", corrected\n", First), std::string::npos) << Result.Out;
}

}  // namespace
