// Readings on the realistic bench whose capture runs on another clock than
// its playback (two devices): from the second window on, the tones are read
// at their drifted frequencies, and every reading is within 0.02 % and three
// of its uncertainties of the part, its warning saying the correction; the
// first window, read before the offset is known, says that too.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "uCliMeasureRun.h"

namespace {

struct TPart {
    const char* Text;
    const char* Key;  // of the main value in the JSON reading
    double Value;
};

TEST(ClockOffsetAccuracy, ReadingsAreCorrectedFromTheSecondWindowOn) {
    const TPart Parts[] = {
        {"8.2mH", "l", 8.2e-3}, {"1mH", "l", 1e-3}, {"10uF", "c", 10e-6}, {"47ohm", "r", 47}};
    for (const double Ppm : {100.0, -150.0, 50.0})
        for (const TPart& Part : Parts) {
            SCOPED_TRACE(std::string(Part.Text) + " at " + std::to_string(Ppm) + " ppm");
            TSoundCards Cards(platform::sim::TClockMode::Virtual);
            TMeasureOptions Options = OnTheBench();
            Options.Component = Part.Text;
            Options.Seconds = 3;
            Options.Format = TOutputFormat::Json;
            Options.BenchFlaws.ClockPpm = Ppm;
            const TMeasured Result = MeasureOn(Cards, Options);
            ASSERT_EQ(Result.Status, 0) << Result.Err;
            std::istringstream Lines(Result.Out);
            std::size_t Index = 0;
            for (std::string Line; std::getline(Lines, Line); ++Index) {
                const nlohmann::json Reading = nlohmann::json::parse(Line)["reading"];
                const nlohmann::json& Quality = Reading["quality"];
                EXPECT_NEAR(Quality["clock_ppm"].get<double>(), Ppm, 0.1 * std::fabs(Ppm));
                ASSERT_EQ(Quality["warnings"], nlohmann::json::array({"clock"})) << Quality.dump();
                if (Index == 0) continue;
                const double Error = Reading[Part.Key].get<double>() / Part.Value - 1;
                const double U = std::string(Part.Key) == "r" ? Reading["u_r"].get<double>() / Part.Value
                                                              : Reading["u_rel"].get<double>();
                EXPECT_LT(std::fabs(Error), 2e-4) << Line;
                EXPECT_LT(std::fabs(Error), 3 * U) << Line;
            }
            EXPECT_GE(Index, 3u);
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
