// The precise reading on the realistic bench, calibrated, three seconds of
// measuring, R = 10 ohm: every part within 0.02 % of its value, or within
// three times the reading's own uncertainty where noise sets a wider limit;
// and the uncertainty honest over the whole table.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "uCliMeasureRun.h"

namespace {

struct TPart {
    const char* Text;
    const char* Model;
    double Value;  // the main value: H, F or ohm
};

const TPart Parts[] = {
    {"10uH", "Rs+Ls", 10e-6}, {"100uH", "Rs+Ls", 100e-6}, {"1mH", "Rs+Ls", 1e-3},
    {"10mH", "Rs+Ls", 10e-3}, {"100mH", "Rs+Ls", 0.1},    {"1H", "Rs+Ls", 1},
    {"10nF", "Rs+Cs", 10e-9}, {"100nF", "Rs+Cs", 100e-9}, {"1uF", "Rs+Cs", 1e-6},
    {"10uF", "Rs+Cs", 10e-6}, {"100uF", "Rs+Cs", 100e-6}, {"1mF", "Rs+Cs", 1e-3},
    {"10mF", "Rs+Cs", 10e-3},
};

// The last reading of a JSON measurement.
nlohmann::json LastReading(const std::string& Out) { return JsonReadings(Out).back(); }

double MainValue(const nlohmann::json& Reading) {
    const auto& R = Reading["reading"];
    if (!R["l"].is_null()) return R["l"].get<double>();
    if (!R["c"].is_null()) return R["c"].get<double>();
    return R["r"].get<double>();
}

class PreciseAccuracy : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(PreciseAccuracy, EveryPartWithinTwoHundredthsOfAPercentOrItsOwnUncertainty) {
    int Readings = 0;
    double SumZ2 = 0;
    for (const TPart& Part : Parts) {
        SCOPED_TRACE(Part.Text);
        TSoundCards Cards(platform::sim::TClockMode::Virtual);
        TMeasureOptions Options = OnTheBench();
        Options.Rate = GetParam();
        Options.Component = Part.Text;
        Options.Format = TOutputFormat::Json;
        const TMeasured Result = MeasureOn(Cards, Options);
        ASSERT_EQ(Result.Status, 0) << Result.Err;
        const nlohmann::json Reading = LastReading(Result.Out);
        ASSERT_FALSE(Reading["reading"].is_null()) << Reading.dump();
        EXPECT_EQ(Reading["reading"]["model"], Part.Model) << Reading["result"];
        const double Error = MainValue(Reading) / Part.Value - 1;
        const double U = Reading["reading"]["u_rel"].get<double>();
        RecordProperty(Part.Text, std::to_string(Error * 100) + " % (u " + std::to_string(U * 100) + " %)");
        EXPECT_LT(std::fabs(Error), std::max(2e-4, 3 * U)) << Reading["result"] << " u_rel " << U;
        ++Readings;
        SumZ2 += (Error / U) * (Error / U);
    }
    // The uncertainty honest over the table: the errors in units of their own
    // u have an rms of at most 1.5 over the thirteen parts (for an honest u
    // a chance of 0.6 %: 13·1.5² is the 99.4 % point of χ² with 13 degrees
    // of freedom). A count of readings within 2 u says less with thirteen of
    // them: one bench seed in eight puts two honest readings outside.
    const double Rms = std::sqrt(SumZ2 / Readings);
    RecordProperty("rms of error/u", std::to_string(Rms));
    EXPECT_LE(Rms, 1.5);
}

// Parts with a resistance: the secondary value too, and the resistor's
// model and value in every reading, not only the last.
TEST(PreciseAccuracy, ResistancesAndParallelPartsOnTheRealisticBench) {
    struct TCase {
        const char* Text;
        const char* Model;
        double Main, MainTolerance;  // relative
        double R, RTolerance;        // ohms, absolute
    };
    const TCase Cases[] = {
        {"0.1ohm+10uF", "Rs+Cs", 10e-6, 2e-4, 0.1, 0.005},
        {"47ohm", "R", 47, 1e-4, 47, 47e-4},
        {"1kohm||100nF", "Rp||Cp", 100e-9, 1e-3, 1000, 1.0},
        {"5ohm+1mH", "Rs+Ls", 1e-3, 2e-4, 5, 5e-3},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        TSoundCards Cards(platform::sim::TClockMode::Virtual);
        TMeasureOptions Options = OnTheBench();
        Options.Component = Case.Text;
        Options.Format = TOutputFormat::Json;
        const TMeasured Result = MeasureOn(Cards, Options);
        ASSERT_EQ(Result.Status, 0) << Result.Err;
        // Every reading is of a whole window, the first included.
        const std::vector<nlohmann::json> Readings = JsonReadings(Result.Out);
        for (const nlohmann::json& Reading : Readings) {
            EXPECT_EQ(Reading["reading"]["model"], Case.Model) << Reading["result"];
            EXPECT_NEAR(MainValue(Reading) / Case.Main - 1, 0, Case.MainTolerance) << Reading["result"];
            EXPECT_NEAR(Reading["reading"]["r"].get<double>(), Case.R, Case.RTolerance);
        }
        EXPECT_GE(Readings.size(), 3u);
    }
}

// Resistors read as R in every reading, the first included: on 8 bits, and
// far above the reference resistor, where the rounding and the noise make a
// reactance of their own. Lossless parts give their Rs with its uncertainty
// and never a negative Rs or Q.
TEST(PreciseAccuracy, WhatIsNotThereIsNotShown) {
    struct TCase {
        const char* Text;
        bool Ideal;
        std::optional<std::uint16_t> Bits;
        const char* Model;
    };
    const TCase Cases[] = {
        {"18.7ohm", false, 8, "R"},  {"1kohm", false, {}, "R"},    {"47ohm", false, {}, "R"},
        {"2.2kohm", false, {}, "R"}, {"1mH", true, {}, "Rs+Ls"},   {"100mH", false, {}, "Rs+Ls"},
        {"1mH", false, {}, "Rs+Ls"}, {"10uF", false, {}, "Rs+Cs"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text + std::string(Case.Ideal ? " ideal" : "") + (Case.Bits ? " 8 bits" : ""));
        TSoundCards Cards(platform::sim::TClockMode::Virtual);
        TMeasureOptions Options = OnTheBench();
        Options.Component = Case.Text;
        Options.Ideal = Case.Ideal;
        Options.Bits = Case.Bits;
        Options.Format = TOutputFormat::Json;
        const TMeasured Result = MeasureOn(Cards, Options);
        ASSERT_EQ(Result.Status, 0) << Result.Err;
        const std::vector<nlohmann::json> Readings = JsonReadings(Result.Out);
        for (const nlohmann::json& Whole : Readings) {
            const nlohmann::json& Reading = Whole["reading"];
            ASSERT_FALSE(Reading.is_null());
            EXPECT_EQ(Reading["model"], Case.Model) << Whole["result"];
            if (std::string(Case.Model) == "R") continue;
            EXPECT_GE(Reading["r"].get<double>(), 0) << Reading.dump();
            EXPECT_GT(Reading["u_r"].get<double>(), 0) << Reading.dump();
            EXPECT_TRUE(Reading["q"].is_null() || Reading["q"].get<double>() > 0) << Reading.dump();
        }
        EXPECT_GE(Readings.size(), 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, PreciseAccuracy, ::testing::Values(44100u, 48000u, 96000u));

}  // namespace
