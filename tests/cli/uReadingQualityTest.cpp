// The quality of every precise reading on the realistic bench, calibrated,
// in virtual time, with each of the bench's flaws: the figures the JSON
// reading carries against the flaw's true size, and the warnings they
// raise, in the JSON and as the text output's line.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "uCliMeasureRun.h"

namespace {

TBenchFlaws Clock(double Ppm) {
    TBenchFlaws Flaws;
    Flaws.ClockPpm = Ppm;
    return Flaws;
}
TBenchFlaws Hum(double Dbfs, double Hz = 50) {
    TBenchFlaws Flaws;
    Flaws.HumDbfs = Dbfs;
    Flaws.HumHz = Hz;
    return Flaws;
}
TBenchFlaws Distortion(double Dbc) {
    TBenchFlaws Flaws;
    Flaws.DistortionDbc = Dbc;
    return Flaws;
}

std::vector<nlohmann::json> Qualities(const std::string& Out) {
    std::vector<nlohmann::json> All;
    std::istringstream Lines(Out);
    for (std::string Line; std::getline(Lines, Line);)
        if (!Line.empty()) All.push_back(nlohmann::json::parse(Line)["reading"]["quality"]);
    return All;
}

TMeasureOptions WithFlaws(const TBenchFlaws& Flaws, TOutputFormat Format) {
    TMeasureOptions Options = OnTheBench();
    Options.Rate = 48000;
    Options.Component = "8.2mH";
    Options.Seconds = 2;
    Options.Format = Format;
    Options.BenchFlaws = Flaws;
    return Options;
}

TEST(ReadingQuality, EachFlawIsMeasuredAndWarnedOf) {
    struct TCase {
        const char* Name;
        TBenchFlaws Flaws;
        std::vector<std::string> Warnings;
    };
    const TCase Cases[] = {
        {"clean", {}, {}},
        {"clock +100 ppm", Clock(100), {"clock"}},
        {"clock -60 ppm", Clock(-60), {"clock"}},
        {"hum -35 dBFS at 60 Hz", Hum(-35, 60), {"hum"}},
        {"distortion -70 dBc", Distortion(-70), {"distortion"}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TSoundCards Cards(platform::sim::TClockMode::Virtual);
        const TMeasured Result = MeasureOn(Cards, WithFlaws(Case.Flaws, TOutputFormat::Json));
        ASSERT_EQ(Result.Status, 0) << Result.Err;
        const std::vector<nlohmann::json> All = Qualities(Result.Out);
        ASSERT_GE(All.size(), 2u);
        for (const nlohmann::json& Quality : All) {
            ASSERT_TRUE(Quality.is_object()) << Result.Out;
            EXPECT_EQ(Quality["warnings"].get<std::vector<std::string>>(), Case.Warnings) << Quality.dump();
            // The clock within 10 % of the truth, a few thousandths of a ppm
            // on one clock.
            const double Ppm = Case.Flaws.ClockPpm.value_or(0);
            EXPECT_NEAR(Quality["clock_ppm"].get<double>(), Ppm, std::max(0.1 * std::fabs(Ppm), 0.01));
            // A sine of the hum's level on both inputs (the junction's
            // channel 3 % apart: its gain), the 16-bit noise far below.
            for (int c = 0; c < 2; ++c) {
                if (Case.Flaws.HumDbfs)
                    EXPECT_NEAR(Quality["hum_dbfs"][c].get<double>(), *Case.Flaws.HumDbfs, 1);
                else
                    EXPECT_LT(Quality["hum_dbfs"][c].get<double>(), -100);
                EXPECT_LT(Quality["noise_dbfs"][c].get<double>(), -110);
            }
            if (Case.Flaws.DistortionDbc)
                EXPECT_GT(Quality["distortion_dbc"].get<double>(), -80);
            else
                EXPECT_LT(Quality["distortion_dbc"].get<double>(), -85);
        }
    }
}

// The text output says a warning in a line of its own under the reading.
TEST(ReadingQuality, TheTextOutputSaysTheWarnings) {
    const auto Measured = [](const TBenchFlaws& Flaws) {
        TSoundCards Cards(platform::sim::TClockMode::Virtual);
        return MeasureOn(Cards, WithFlaws(Flaws, TOutputFormat::Text));
    };
    const TMeasured Hummed = Measured(Hum(-35));
    ASSERT_EQ(Hummed.Status, 0) << Hummed.Err;
    EXPECT_NE(
        Hummed.Out.find("\n           Warning: mains hum of -35 dBFS at 50 Hz on the inputs: look for a "
                        "ground loop\n"),
        std::string::npos)
        << Hummed.Out;
    const TMeasured Clean = Measured({});
    ASSERT_EQ(Clean.Status, 0) << Clean.Err;
    EXPECT_EQ(Clean.Out.find("Warning"), std::string::npos) << Clean.Out;
}

}  // namespace
