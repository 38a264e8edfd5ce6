// measure's comparison on the realistic virtual bench in virtual time: the
// verdict of each reading in JSON and text, and the options' errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "uCliArguments.h"
#include "uCliMeasureRun.h"
#include "uCommands.h"
#include "uSoundCards.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own for the calibration file the runs are pointed at. The
// process id in its name keeps test processes running side by side apart; tests within one process
// reuse the same path, so the destructor has to empty it between them.
class CompareCli : public ::testing::Test {
  protected:
    CompareCli() {
        Folder = fs::temp_directory_path() / ("tarvik-compare-test-" + std::to_string(::getpid()));
        fs::create_directories(Folder);
    }
    ~CompareCli() override { fs::remove_all(Folder); }

    // The JSON readings of Part measured against 4.7uF ± 1 %.
    std::vector<nlohmann::json> Readings(const std::string& Part) {
        // The status is checked with EXPECT because ASSERT can't be used in a function that
        // returns a value. After a failed run the caller still gets whatever was printed, possibly
        // an empty list.
        TMeasureOptions Options = OnTheBench();
        Options.Component = Part;
        Options.Seconds = 2;
        Options.Format = TOutputFormat::Json;
        Options.CalibrationFile = (Folder / "calibrations.ini").string();
        // The tolerance of 1 % decides pass or fail, while the bands 1, 2 and 10 % sort the part
        // into a bin counted from 1. A part 0.01 % off lands in bin 1, one 6.4 % off misses the
        // first two bands and lands in bin 3.
        Options.Compare = TCompareSettings{{TQuantityKind::Capacitance, 4.7e-6L}, 1, {1, 2, 10}};
        TSoundCards Cards(platform::sim::TClockMode::Virtual);
        const TMeasured Run = MeasureOn(Cards, Options);
        EXPECT_EQ(Run.Status, ExitDone) << Run.Err;
        std::vector<nlohmann::json> Objects;
        std::istringstream Lines(Run.Out);
        // Each output line must be a whole JSON object: parse throws on anything else, which fails
        // the test.
        for (std::string Line; std::getline(Lines, Line);) Objects.push_back(nlohmann::json::parse(Line));
        return Objects;
    }

    fs::path Folder;
};

TEST_F(CompareCli, TheNominalPartPassesAndAnotherFails) {
    const auto Nominal = Readings("4.7uF");
    ASSERT_FALSE(Nominal.empty());
    for (const nlohmann::json& Reading : Nominal) {
        const nlohmann::json& Compare = Reading.at("compare");
        EXPECT_DOUBLE_EQ(Compare.at("nominal").get<double>(), 4.7e-6);
        // The deviation is already in percent, so this limit is 0.02 %, about 0.94 nF on 4.7 µF.
        EXPECT_LT(std::fabs(Compare.at("deviation_pct").get<double>()), 0.02);
        EXPECT_EQ(Compare.at("pass"), true);
        EXPECT_EQ(Compare.at("bin"), 1);
    }
    // 5 µF is 6.4 % above: no pass, and only the 10 % band holds it.
    for (const nlohmann::json& Reading : Readings("5uF")) {
        const nlohmann::json& Compare = Reading.at("compare");
        EXPECT_NEAR(Compare.at("deviation_pct").get<double>(), (5 / 4.7 - 1) * 100, 0.02);
        EXPECT_EQ(Compare.at("pass"), false);
        EXPECT_EQ(Compare.at("verdict"), "fail");
        EXPECT_EQ(Compare.at("bin"), 3);
    }
    // A coil is no capacitor.
    for (const nlohmann::json& Reading : Readings("1mH")) {
        // The verdict is still a plain false when the kind of quantity is wrong; only the
        // deviation, which has no meaning there, is null.
        EXPECT_EQ(Reading.at("compare").at("pass"), false);
        EXPECT_TRUE(Reading.at("compare").at("deviation_pct").is_null());
    }
}

// Three parts in a row: each part's settled reading alone, its verdict on
// stderr and the prompt for the next, which the bench puts in.
TEST_F(CompareCli, CountMeasuresThePartsOneAfterAnother) {
    TMeasureOptions Options = OnTheBench();
    Options.Component = "4.7uF;5uF;4.68uF";
    Options.Format = TOutputFormat::Json;
    Options.CalibrationFile = (Folder / "calibrations.ini").string();
    // No bins here, so only the tolerance judges the parts.
    Options.Compare = TCompareSettings{{TQuantityKind::Capacitance, 4.7e-6L}, 1, {}};
    Options.Count = 3;
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    const TMeasured Run = MeasureOn(Cards, Options);
    ASSERT_EQ(Run.Status, ExitDone) << Run.Err;
    std::vector<nlohmann::json> Parts;
    std::istringstream Lines(Run.Out);
    for (std::string Line; std::getline(Lines, Line);) Parts.push_back(nlohmann::json::parse(Line));
    ASSERT_EQ(Parts.size(), 3u);
    const double Truth[] = {4.7e-6, 5e-6, 4.68e-6};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Parts[i].at("value").get<double>(), Truth[i], Truth[i] * 1e-4);
        // Only the middle part fails: 5 µF is 6.4 % above nominal, while 4.68 µF is 0.43 % below
        // and so within 1 %.
        EXPECT_EQ(Parts[i].at("compare").at("pass"), i != 1);
    }
    // Gives the position of a message in stderr, so comparing two positions checks the order in
    // which they were printed.
    const auto At = [&Run](const std::string& Text) { return Run.Err.find(Text); };
    EXPECT_LT(At("Part 1 of 3: PASS\nPut in part 2 of 3.\n"), At("Part 2 of 3: FAIL\nPut in part 3 of 3.\n"));
    EXPECT_LT(At("Part 2 of 3: FAIL"), At("Part 3 of 3: PASS\n"));
    // After the last part there is nothing left to prompt for.
    EXPECT_EQ(At("Put in part 4"), std::string::npos);

    // The bench's list of parts goes with --count only.
    Options.Count = 0;
    // The list of parts and the comparison are unchanged from the run above, so the refusal comes
    // from the count alone.
    const TMeasured Refused = MeasureOn(Cards, Options);
    EXPECT_EQ(Refused.Status, ExitBadArguments);
    EXPECT_NE(Refused.Err.find("--component: several parts (\";\") go with --count"), std::string::npos);
}

// The option errors, each with its line and status 2.
TEST(CompareArguments, EachFaultIsRefusedWithItsLine) {
    // Line leaves out the program's name, which the check below puts in front. The "nan" row
    // matters because every ordered comparison with NaN is false, so a range check that only looks
    // for values too low or too high would let it through.
    const struct {
        std::vector<std::string> Arguments;
        std::string Line;
    } Cases[] = {
        {{"--nominal", "4.7u", "--tolerance", "1"}, "--nominal: \"4.7u\" has no unit (ohm, H or F)"},
        {{"--nominal", "0F", "--tolerance", "1"}, "--nominal: \"0F\" is not above 0"},
        {{"--nominal", "4.7uF"}, "--nominal: give the --tolerance in percent (or sorting --bins)"},
        {{"--nominal", "4.7uF", "--tolerance", "0"},
         "--tolerance: must be a percentage above 0 and up to 100"},
        {{"--nominal", "4.7uF", "--tolerance", "nan"},
         "--tolerance: must be a percentage above 0 and up to 100"},
        {{"--nominal", "4.7uF", "--bins", "2,1"},
         "--bins: \"2,1\" is not a list of ascending percentages above 0 and up to 100 (\"1,2,5\")"},
        {{"--nominal", "4.7uF", "--bins", "1,,5"},
         "--bins: \"1,,5\" is not a list of ascending percentages above 0 and up to 100 (\"1,2,5\")"},
        {{"--tolerance", "1"}, "--tolerance, --bins and --count go with --nominal"},
        {{"--count", "3"}, "--tolerance, --bins and --count go with --nominal"},
        {{"--nominal", "4.7uF", "--tolerance", "1", "--count", "0"}, "--count: must be 1 or more"},
    };
    for (const auto& Case : Cases) {
        std::vector<std::string> Words{"tarvik-cli", "measure"};
        Words.insert(Words.end(), Case.Arguments.begin(), Case.Arguments.end());
        SCOPED_TRACE(Case.Line);
        // These pointers lead into the strings of Words, so they are taken only after the last
        // insertion, which could move the strings, and Words must outlive the call.
        std::vector<char*> Argv;
        for (std::string& Word : Words) Argv.push_back(Word.data());
        ::testing::internal::CaptureStderr();
        const int Status = RunCli(static_cast<int>(Argv.size()), Argv.data());
        // Ends the capture before the checks, so that each case reads only its own output.
        const std::string Err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(Status, ExitBadArguments);
        // Only the first line is compared, so further text may follow the error.
        EXPECT_EQ(Err.substr(0, Err.find('\n')), "tarvik-cli: " + Case.Line);
    }
}

}  // namespace
