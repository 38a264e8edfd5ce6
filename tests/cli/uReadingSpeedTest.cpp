// The reading's speed on the realistic bench at 48000 Hz, calibrated, in
// virtual time: fast gives ten readings a second of audio (a period of the
// precise table each, its scatter from its difference to the one before),
// each within 0.02 % of the part with an honest uncertainty of its own; medium and
// slow read every half second and every second; the described mode keeps its
// second whatever the speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "uCliMeasureRun.h"

namespace {

TMeasureOptions FastOnTheBench(const char* Part, double Seconds, TReadingSpeed Speed) {
    TMeasureOptions Options = OnTheBench();
    Options.Rate = 48000;
    Options.Component = Part;
    Options.Seconds = Seconds;
    Options.Speed = Speed;
    Options.Format = TOutputFormat::Json;
    return Options;
}

TEST(ReadingSpeed, FastReadingsAreEachWithinTwoHundredthsOfAPercentWithAnHonestUncertainty) {
    struct TPart {
        const char* Text;
        const char* Model;
        double Value;  // H, F or ohm
    };
    const TPart Parts[] = {
        {"1mH", "Rs+Ls", 1e-3},
        {"10uF", "Rs+Cs", 10e-6},
        {"47ohm", "R", 47},
    };
    std::size_t Count = 0, Honest = 0;
    for (const TPart& Part : Parts) {
        SCOPED_TRACE(Part.Text);
        TSoundCards Cards(platform::sim::TClockMode::Virtual);
        // 21 s of audio: more than 200 readings at ten a second.
        const TMeasured Result = MeasureOn(Cards, FastOnTheBench(Part.Text, 21, TReadingSpeed::Fast));
        ASSERT_EQ(Result.Status, 0) << Result.Err;
        const std::vector<nlohmann::json> All = JsonReadings(Result.Out);
        ASSERT_GE(All.size(), 200u);
        EXPECT_GE(static_cast<double>(All.size()) / All.back()["t"].get<double>(), 9.5);
        std::size_t PartHonest = 0, OtherModel = 0;
        for (const nlohmann::json& Line : All) {
            const nlohmann::json& Reading = Line["reading"];
            ASSERT_FALSE(Reading.is_null()) << Line.dump();
            // The resistor's value is its r whichever model a reading takes,
            // with that value's own uncertainty.
            const bool Resistor = std::string(Part.Model) == "R";
            if (Reading["model"] != Part.Model) {
                ++OtherModel;
                ASSERT_TRUE(Resistor) << Line["result"];
            }
            const double Value = Reading[Resistor ? "r" : Part.Model[3] == 'L' ? "l" : "c"].get<double>();
            const double U = Resistor ? Reading["u_r"].get<double>() / Value : Reading["u_rel"].get<double>();
            const double Error = Value / Part.Value - 1;
            EXPECT_LT(std::fabs(Error), 2e-4) << Line["result"] << " at " << Line["t"];
            EXPECT_GT(U, 0) << Line["t"];
            if (std::fabs(Error) <= 2 * U) ++PartHonest;
        }
        // Where a reactance is decided at three standard deviations, about
        // one reading in a hundred finds one a pure resistor has not.
        EXPECT_LE(OtherModel, All.size() / 50);
        RecordProperty(Part.Text, std::to_string(PartHonest) + " of " + std::to_string(All.size()) +
                                      " within 2u, " + std::to_string(OtherModel) + " of another model");
        Count += All.size();
        Honest += PartHonest;
    }
    // At least 95 % of the readings within two standard uncertainties.
    EXPECT_GE(static_cast<double>(Honest), 0.95 * static_cast<double>(Count)) << Honest << " of " << Count;
}

// The time between readings, in seconds of audio, for each speed; the
// described mode reads every second whatever the speed asks. On the precise
// table (a period of 0.1 s) a fast window is one block, and so is the
// octave table's at the lowest rates. The precise table's first window
// takes its scatter from its own noise and reads at once; the octave table's
// learns it from its difference to the next, so its first reading comes with
// the second window.
TEST(ReadingSpeed, EachSpeedReadsAtItsOwnInterval) {
    struct TCase {
        TEstimatorMode Mode;
        TReadingSpeed Speed;
        std::uint32_t Rate;
        double Shortest, Longest;  // s between readings
        double First;              // s of audio by the first reading
    };
    const TCase Cases[] = {
        {TEstimatorMode::Precise, TReadingSpeed::Fast, 48000, 0.099, 0.101, 0.101},
        {TEstimatorMode::Precise, TReadingSpeed::Medium, 48000, 0.45, 0.55, 0.55},
        {TEstimatorMode::Precise, TReadingSpeed::Slow, 48000, 1.0, 1.05, 1.05},
        {TEstimatorMode::Described, TReadingSpeed::Fast, 48000, 1.0, 1.05, 1.05},
        {TEstimatorMode::Precise, TReadingSpeed::Fast, 22230, 0.099, 0.101, 0.101},
        {TEstimatorMode::Precise, TReadingSpeed::Fast, 22050, 0.09, 0.095, 0.19},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(std::string(ReadingSpeedName(Case.Speed)) +
                     (Case.Mode == TEstimatorMode::Described ? " described at " : " precise at ") +
                     std::to_string(Case.Rate));
        TSoundCards Cards(platform::sim::TClockMode::Virtual);
        TMeasureOptions Options = FastOnTheBench("1mH", 3, Case.Speed);
        Options.Estimator.Mode = Case.Mode;
        Options.Rate = Case.Rate;
        const TMeasured Result = MeasureOn(Cards, Options);
        ASSERT_EQ(Result.Status, 0) << Result.Err;
        const std::vector<nlohmann::json> All = JsonReadings(Result.Out);
        ASSERT_GE(All.size(), 2u);
        for (std::size_t i = 1; i < All.size(); ++i) {
            const double Interval = All[i]["t"].get<double>() - All[i - 1]["t"].get<double>();
            EXPECT_GE(Interval, Case.Shortest) << "reading " << i;
            EXPECT_LE(Interval, Case.Longest) << "reading " << i;
        }
        EXPECT_LE(All.front()["t"].get<double>(), Case.First);
    }
}

// The first fast reading of a run rests on the noise of its one block alone:
// over parts and reference resistors its error against the part stays
// within what its u says as often as a normal error would, and its u is of
// the size the scatter of the windows after it gives (neither a guess far
// too small nor one so large it says nothing).
TEST(ReadingSpeed, TheFirstFastReadingHasAnHonestUncertaintyOfItsOwn) {
    struct TPart {
        const char* Text;
        const char* Key;  // the main value's in the JSON reading
        double Value;     // H, F or ohm
    };
    const TPart Parts[] = {
        {"1mH", "l", 1e-3}, {"8.2mH", "l", 8.2e-3}, {"10uF", "c", 10e-6}, {"47ohm", "r", 47}};
    std::size_t Runs = 0, WithinTwo = 0;
    for (const double Resistor : {10.0, 22.0, 47.0, 100.0})
        for (const TPart& Part : Parts) {
            SCOPED_TRACE(std::string(Part.Text) + " on " + std::to_string(Resistor) + " ohm");
            TSoundCards Cards(platform::sim::TClockMode::Virtual);
            TMeasureOptions Options = FastOnTheBench(Part.Text, 1, TReadingSpeed::Fast);
            Options.Resistor = Resistor;
            const TMeasured Result = MeasureOn(Cards, Options);
            ASSERT_EQ(Result.Status, 0) << Result.Err;
            const std::vector<nlohmann::json> All = JsonReadings(Result.Out);
            ASSERT_GE(All.size(), 9u);
            ASSERT_LE(All.front()["t"].get<double>(), 0.101);
            const auto Relative = [&Part](const nlohmann::json& Reading, double& U) {
                const double Value = Reading[Part.Key].get<double>();
                U = std::string(Part.Key) == "r" ? Reading["u_r"].get<double>() / Value
                                                 : Reading["u_rel"].get<double>();
                return Value / Part.Value - 1;
            };
            double U = 0;
            const double Error = Relative(All.front()["reading"], U);
            std::vector<double> Later;
            for (std::size_t i = 4; i < All.size(); ++i) {
                double LaterU = 0;
                Relative(All[i]["reading"], LaterU);
                Later.push_back(LaterU);
            }
            std::nth_element(Later.begin(), Later.begin() + std::ssize(Later) / 2, Later.end());
            const double Typical = Later[Later.size() / 2];
            EXPECT_GT(U, 0.5 * Typical) << U << " against " << Typical;
            EXPECT_LT(U, 2 * Typical) << U << " against " << Typical;
            EXPECT_LT(std::fabs(Error), 4 * U) << All.front()["result"];
            RecordProperty(
                std::string(Part.Text) + " on " + std::to_string(static_cast<int>(Resistor)) + " ohm",
                std::to_string(Error / U) + " u off, u " + std::to_string(U / Typical) +
                    " times the later windows'");
            ++Runs;
            if (std::fabs(Error) <= 2 * U) ++WithinTwo;
        }
    RecordProperty("first readings within 2u", std::to_string(WithinTwo) + " of " + std::to_string(Runs));
    // A normal error lies within 2u 95 times in a hundred; of 16, two
    // outside is already rare (5 %).
    EXPECT_GE(WithinTwo + 2, Runs) << WithinTwo << " of " << Runs;
}

}  // namespace
