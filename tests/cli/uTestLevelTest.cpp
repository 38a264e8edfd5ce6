// The test level on the realistic bench, whose full-scale output is 2 V rms:
// the voltage across the part follows the level asked for, V/I is the part's
// impedance, a level beyond the full volume is refused, and a part on a
// saturating core reads at each level what its own law gives for the current
// through it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "uCliArguments.h"
#include "uCliMeasureRun.h"

namespace {

TMeasureOptions JsonOnTheBench(const std::string& Part) {
    TMeasureOptions Options = OnTheBench();
    Options.Component = Part;
    Options.Format = TOutputFormat::Json;
    return Options;
}

struct TRun {
    int Status = 0;
    std::string Out, Err;
};

// tarvik-cli with Words after its name, its output captured.
TRun RunWords(std::vector<std::string> Words) {
    Words.insert(Words.begin(), "tarvik-cli");
    std::vector<char*> Argv;
    for (std::string& Word : Words) Argv.push_back(Word.data());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    TRun Run;
    Run.Status = RunCli(static_cast<int>(Argv.size()), Argv.data());
    Run.Out = ::testing::internal::GetCapturedStdout();
    Run.Err = ::testing::internal::GetCapturedStderr();
    return Run;
}

}  // namespace

TEST(TestLevel, TheVoltageFollowsTheLevelAndOverTheCurrentIsTheResistance) {
    double Volts[2] = {};
    // Within the full volume's 0.30 V on 47 ohm.
    const double Levels[2] = {0.1, 0.2};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(Levels[i]);
        TSoundCards Cards(platform::sim::TClockMode::Virtual);
        TMeasureOptions Options = JsonOnTheBench("47ohm");
        Options.Level.Level = Levels[i];
        const TMeasured Result = MeasureOn(Cards, Options);
        ASSERT_EQ(Result.Status, 0) << Result.Err;
        // The readings on the way to the level are left out: each one shown
        // is at it.
        const std::vector<nlohmann::json> Readings = JsonReadings(Result.Out);
        ASSERT_EQ(Readings.size(), 3u) << Result.Out;
        for (const nlohmann::json& Reading : Readings) {
            const nlohmann::json Level = Reading["level"];
            ASSERT_TRUE(Level.is_object()) << Result.Out;
            EXPECT_NEAR(Level["v_rms"].get<double>() / Levels[i], 1, 0.01);
            EXPECT_NEAR(Level["v_rms"].get<double>() / Level["i_rms"].get<double>() / 47, 1, 1e-3);
        }
        Volts[i] = Readings.back()["level"]["v_rms"].get<double>();
    }
    EXPECT_NEAR(Volts[1] / Volts[0], 2, 0.01);

    // Without a level the output plays at full volume; the text gives the
    // level after the headline.
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    TMeasureOptions Options = JsonOnTheBench("47ohm");
    Options.Format = TOutputFormat::Text;
    const TMeasured Text = MeasureOn(Cards, Options);
    ASSERT_EQ(Text.Status, 0) << Text.Err;
    // "   1.00 s  Rx= 47.000 Ω  0.304 V, 6.47 mA": three decimals of volts.
    const std::size_t Headline = Text.Out.find("s  Rx= 47.000 \u03A9  0.");
    ASSERT_NE(Headline, std::string::npos) << Text.Out;
    const std::string Line = Text.Out.substr(Headline, Text.Out.find('\n', Headline) - Headline);
    EXPECT_EQ(Line.find(" V, "), Line.find("0.") + 5) << Line;
    EXPECT_TRUE(Line.ends_with(" mA")) << Line;
}

TEST(TestLevel, ALevelBeyondFullVolumeIsRefusedWithOneLine) {
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    TMeasureOptions Options = JsonOnTheBench("47ohm");
    Options.Level.Level = 5;
    const TMeasured Result = MeasureOn(Cards, Options);
    EXPECT_EQ(Result.Status, ExitBadArguments);
    EXPECT_EQ(Result.Out, "") << "no reading at a level other than the one asked for";
    const std::string Line = "\ntarvik-cli: Level 5.000 V out of reach: at most 0.";
    ASSERT_NE(Result.Err.find(Line), std::string::npos) << Result.Err;
    EXPECT_EQ(Result.Err.substr(Result.Err.find(Line) + Line.size() + 3), " V across this part.\n")
        << Result.Err;
}

// The core: l = 1 mH at no current, l / (1 + (I/10 mA)²) at I rms.
TEST(TestLevel, SaturatingCoreFollowsItsLawAtEachLevel) {
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    TMeasureOptions Options = JsonOnTheBench("core(l=1mH,isat=10mA)");
    Options.Level.Levels = {0.02, 0.05, 0.1};
    const TMeasured Result = MeasureOn(Cards, Options);
    ASSERT_EQ(Result.Status, 0) << Result.Err;
    const std::vector<nlohmann::json> Readings = JsonReadings(Result.Out);
    for (const nlohmann::json& Reading : Readings) {
        const double Amperes = Reading["level"]["i_rms"].get<double>();
        const double Law = 1e-3 / (1 + (Amperes / 0.01) * (Amperes / 0.01));
        EXPECT_NEAR(Reading["reading"]["l"].get<double>() / Law, 1, 2e-3)
            << Reading["result"] << " at " << Amperes;
    }
    // Each level's readings are at it, within 2 %.
    ASSERT_EQ(Readings.size(), 9u);
    for (std::size_t i = 0; i < Readings.size(); ++i)
        EXPECT_NEAR(Readings[i]["level"]["v_rms"].get<double>() / Options.Level.Levels[i / 3], 1, 0.02) << i;
    // The change is reported beside JSON on stderr, from the lowest level's
    // last reading to the highest's.
    EXPECT_NE(Result.Err.find("L falls "), std::string::npos) << Result.Err;
    EXPECT_NE(Result.Err.find(" % from 0.02 V to 0.10 V\n"), std::string::npos) << Result.Err;
}

TEST(TestLevel, OptionsOutOfRangeOrInConflictAreRefused) {
    const struct {
        std::vector<std::string> Arguments;
        const char* Line;
    } Cases[] = {
        {{"--output-volts", "0"}, "--output-volts: must be above 0 and at most 100 V rms"},
        {{"--level", "-1"}, "--level: must be above 0 and at most 100 V rms"},
        {{"--levels", "0.1,200"}, "--levels: must be above 0 and at most 100 V rms"},
        {{"--levels", "0.1"}, "--levels: give two levels or more (one is --level)"},
        {{"--level", "0.1", "--levels", "0.1,0.2"}, "--level and --levels exclude each other"},
        {{"--levels", "0.1,0.2", "--nominal", "1mH", "--tolerance", "1", "--count", "2"},
         "--levels measures one part: not with --count"},
    };
    for (const auto& Case : Cases) {
        std::vector<std::string> Words = {"measure", "--virtual-time"};
        Words.insert(Words.end(), Case.Arguments.begin(), Case.Arguments.end());
        const TRun Run = RunWords(Words);
        EXPECT_EQ(Run.Status, ExitBadArguments) << Case.Line;
        EXPECT_NE(Run.Err.find(Case.Line), std::string::npos) << Case.Line << " in " << Run.Err;
    }
}

// The help says the bench's own full scale, as the bench plays it.
TEST(TestLevel, TheHelpGivesTheBenchsFullScale) {
    for (const char* Command : {"measure", "sweep"}) {
        const TRun Run = RunWords({Command, "--help"});
        EXPECT_EQ(Run.Status, 0) << Command;
        EXPECT_NE(
            Run.Out.find("the virtual bench knows its own: " +
                         std::to_string(static_cast<int>(platform::sim::TSimBench::FullScaleVolts)) + ")"),
            std::string::npos)
            << Run.Out;
    }
}
