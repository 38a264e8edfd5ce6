// The test frequency, the display pair and the averaging of tarvik-cli
// measure on the realistic bench in virtual time: the values at the spot
// against the analytic impedance of the part at the spot's frequency, every
// display choice in the text and the JSON, and pooled readings with their
// uncertainty.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "uCliMeasureRun.h"

namespace {

constexpr double Pi = std::numbers::pi;

// The lines of a text measurement that carry a reading ("   1.02 s  …").
std::vector<std::string> ReadingLines(const std::string& Out) {
    std::vector<std::string> Lines;
    std::istringstream Text(Out);
    for (std::string Line; std::getline(Text, Line);)
        if (Line.find(" s  ") == 7) Lines.push_back(Line);
    return Lines;
}

struct TSeriesPart {
    const char* Text;
    double Rs;
    double L;  // henries; 0 for a capacitor
    double C;  // farads; 0 for an inductor
    std::complex<double> Z(double F) const {
        const double W = 2 * Pi * F;
        return {Rs, L > 0 ? W * L : -1 / (W * C)};
    }
};

const TSeriesPart Coil{"2ohm+1mH", 2, 1e-3, 0};
const TSeriesPart Capacitor{"0.1ohm+10uF", 0.1, 0, 10e-6};

TMeasureOptions Measuring(const TSeriesPart& Part, TOutputFormat Format) {
    TMeasureOptions Options = OnTheBench();
    Options.Component = Part.Text;
    Options.Format = Format;
    Options.Seconds = 2;
    Options.Estimator.Spot = 1000;
    return Options;
}

// One measurement on sound cards of its own (one set at a time).
TMeasured MeasureOnNewCards(const TMeasureOptions& Options) {
    TSoundCards Cards(platform::sim::TClockMode::Virtual);
    return MeasureOn(Cards, Options);
}

class AtTheTestFrequency : public ::testing::TestWithParam<std::uint32_t> {};

// Ls or Cs, Q and D of the spot's point within 0.02 % of the part's own at
// the spot's frequency, or within three of the reading's uncertainties
// where the noise sets a wider limit (D = Rs/|X| carries that of both parts
// of Z: u(D) = u·√(1 + D²) with u relative to |X|).
TEST_P(AtTheTestFrequency, SeriesValueQAndDAreThoseOfThePartAtTheSpot) {
    for (const TSeriesPart& Part : {Coil, Capacitor}) {
        SCOPED_TRACE(Part.Text);
        TMeasureOptions Options = Measuring(Part, TOutputFormat::Json);
        Options.Rate = GetParam();
        const TMeasured Result = MeasureOnNewCards(Options);
        ASSERT_EQ(Result.Status, 0) << Result.Err;
        const nlohmann::json Reading = JsonReadings(Result.Out).back()["reading"];
        ASSERT_FALSE(Reading.is_null());
        const double F = Reading["spot"]["f"].get<double>();
        const nlohmann::json& At = Reading["at_spot"];
        const std::complex<double> Z = Part.Z(F);
        const double D = Z.real() / std::fabs(Z.imag());
        const double U = At["u_rel"].get<double>();
        const double UD = U * std::sqrt(1 + D * D);
        RecordProperty(Part.Text, "at " + std::to_string(F) + " Hz u " + std::to_string(U));
        const double Value = Part.L > 0 ? At["ls"].get<double>() : At["cs"].get<double>();
        EXPECT_LT(std::fabs(Value / (Part.L > 0 ? Part.L : Part.C) - 1), std::max(2e-4, 3 * U)) << At;
        EXPECT_LT(std::fabs(At["d"].get<double>() - D), std::max(2e-4 * D, 3 * UD)) << At;
        EXPECT_LT(std::fabs(At["q"].get<double>() * D - 1), std::max(2e-4, 3 * UD / D)) << At;
        EXPECT_FALSE(At["differs"].get<bool>()) << Reading;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, AtTheTestFrequency, ::testing::Values(44100u, 48000u, 96000u));

// Every choice shows its pair, the same in the text and the JSON, with the
// values of the part at the spot.
TEST(DisplayChoice, EveryChoiceShowsItsPairInTheTextAndTheJson) {
    struct TCase {
        TDisplayChoice Choice;
        const TSeriesPart* Part;
        const char* Primary;
        const char* Secondary;
        // The pair's values from the part's Z at the spot.
        double (*Truth)(std::complex<double> Z, double W, bool Secondary);
    };
    const auto Ls = [](std::complex<double> Z, double W, bool Second) {
        return Second ? std::fabs(Z.imag()) / Z.real() : Z.imag() / W;
    };
    const auto LsRs = [](std::complex<double> Z, double W, bool Second) {
        return Second ? Z.real() : Z.imag() / W;
    };
    const auto CsD = [](std::complex<double> Z, double W, bool Second) {
        return Second ? Z.real() / std::fabs(Z.imag()) : -1 / (W * Z.imag());
    };
    const auto CsEsr = [](std::complex<double> Z, double W, bool Second) {
        return Second ? Z.real() : -1 / (W * Z.imag());
    };
    const auto CpD = [](std::complex<double> Z, double W, bool Second) {
        return Second ? Z.real() / std::fabs(Z.imag()) : (1.0 / Z).imag() / W;
    };
    const auto CpRp = [](std::complex<double> Z, double W, bool Second) {
        return Second ? 1 / (1.0 / Z).real() : (1.0 / Z).imag() / W;
    };
    const auto ZTheta = [](std::complex<double> Z, double, bool Second) {
        return Second ? std::arg(Z) * 180 / Pi : std::abs(Z);
    };
    const auto RX = [](std::complex<double> Z, double, bool Second) { return Second ? Z.imag() : Z.real(); };
    const TCase Cases[] = {
        {TDisplayChoice::LsQ, &Coil, "Ls", "Q", Ls},
        {TDisplayChoice::LsRs, &Coil, "Ls", "Rs", LsRs},
        {TDisplayChoice::CsD, &Capacitor, "Cs", "D", CsD},
        {TDisplayChoice::CsEsr, &Capacitor, "Cs", "ESR", CsEsr},
        {TDisplayChoice::CpD, &Capacitor, "Cp", "D", CpD},
        {TDisplayChoice::CpRp, &Capacitor, "Cp", "Rp", CpRp},
        {TDisplayChoice::ZTheta, &Coil, "|Z|", "\u03B8", ZTheta},
        {TDisplayChoice::RX, &Capacitor, "R", "X", RX},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(DisplayChoiceName(Case.Choice));
        TMeasureOptions Options = Measuring(*Case.Part, TOutputFormat::Json);
        Options.Estimator.Display.Display = Case.Choice;
        const TMeasured Json = MeasureOnNewCards(Options);
        ASSERT_EQ(Json.Status, 0) << Json.Err;
        const nlohmann::json Reading = JsonReadings(Json.Out).back();
        const nlohmann::json& Display = Reading["display"];
        ASSERT_TRUE(Display.is_object()) << Reading.dump();
        EXPECT_EQ(Display["choice"], DisplayChoiceName(Case.Choice));
        EXPECT_EQ(Display["primary"]["symbol"], Case.Primary);
        EXPECT_EQ(Display["secondary"]["symbol"], Case.Secondary);
        const double F = Reading["reading"]["spot"]["f"].get<double>();
        const std::complex<double> Z = Case.Part->Z(F);
        for (const bool Second : {false, true}) {
            const double Truth = Case.Truth(Z, 2 * Pi * F, Second);
            const double Got = Display[Second ? "secondary" : "primary"]["value"].get<double>();
            // The capacitor's small loss (its R, Rs or D) is read to a fraction
            // of |Z|, not of itself, at the one point of the spot; its Rp, the
            // loss's inverse, as closely as that loss is read (0.1 Ω to 1e-3 Ω).
            double Scale = std::fabs(Truth);
            if (Case.Part == &Capacitor && std::fabs(Truth) < 1) Scale = 1;
            if (Case.Choice == TDisplayChoice::CpRp && Second) Scale = 10 * std::fabs(Truth);
            EXPECT_NEAR(Got, Truth, 1e-3 * Scale) << (Second ? "secondary" : "primary");
        }
        const std::string Text = Display["text"].get<std::string>();
        EXPECT_EQ(Text.rfind(std::string(Case.Primary) + "= ", 0), 0u) << Text;

        Options.Format = TOutputFormat::Text;
        const TMeasured Shown = MeasureOnNewCards(Options);
        ASSERT_EQ(Shown.Status, 0) << Shown.Err;
        const std::vector<std::string> Lines = ReadingLines(Shown.Out);
        ASSERT_FALSE(Lines.empty()) << Shown.Out;
        const std::string& Line = Lines.back();
        EXPECT_NE(Line.find("  " + std::string(Case.Primary) + "= "), std::string::npos) << Line;
        EXPECT_NE(Line.find("  " + std::string(Case.Secondary)), std::string::npos) << Line;
        EXPECT_NE(Line.find(" at "), std::string::npos) << Line;
    }
}

TEST(DisplayChoice, AutoKeepsTheFittedHeadlineAndNoDisplayObject) {
    const TMeasured Result = MeasureOnNewCards(Measuring(Coil, TOutputFormat::Json));
    ASSERT_EQ(Result.Status, 0) << Result.Err;
    const nlohmann::json Reading = JsonReadings(Result.Out).back();
    EXPECT_FALSE(Reading.contains("display"));
    const std::string Headline = Reading["result"].get<std::string>();
    EXPECT_EQ(Headline.rfind("Ls= ", 0), 0u) << Headline;
    EXPECT_EQ(Headline.find(" at "), std::string::npos) << Headline;
}

// --average N pools N fast windows into one: a reading N times as seldom,
// its uncertainty about 1/√N of a fast reading's, and still honest.
TEST(Averaging, PooledReadingsComeNTimesAsSeldomWithTheirUncertaintyShrunk) {
    const auto Readings = [](std::uint32_t Average) {
        TMeasureOptions Options = Measuring(Coil, TOutputFormat::Json);
        Options.Seconds = 6;
        Options.Speed = TReadingSpeed::Fast;
        Options.Estimator.Display.Average = Average;
        const TMeasured Result = MeasureOnNewCards(Options);
        EXPECT_EQ(Result.Status, 0) << Result.Err;
        // The conditions say how often a reading comes.
        const std::string Speed = Average == 1 ? "speed fast (a reading about every 0.1 s)"
                                               : "speed fast, 4 pooled (a reading about every 0.4 s)";
        EXPECT_NE(Result.Err.find(Speed), std::string::npos) << Result.Err;
        return JsonReadings(Result.Out);
    };
    const std::vector<nlohmann::json> Fast = Readings(1), Pooled = Readings(4);
    ASSERT_GE(Fast.size(), 20u);
    ASSERT_GE(Pooled.size(), 5u);
    const auto Interval = [](const std::vector<nlohmann::json>& R) {
        return (R.back()["t"].get<double>() - R.front()["t"].get<double>()) /
               static_cast<double>(R.size() - 1);
    };
    EXPECT_NEAR(Interval(Pooled) / Interval(Fast), 4, 0.01);
    // The mean uncertainty of the readings after the first second (whose
    // scatter is pooled in both).
    const auto MeanU = [](const std::vector<nlohmann::json>& R) {
        double Sum = 0;
        int Count = 0;
        for (const nlohmann::json& Reading : R)
            if (Reading["t"].get<double>() > 1.5) {
                Sum += Reading["reading"]["u_rel"].get<double>();
                ++Count;
            }
        return Sum / Count;
    };
    EXPECT_NEAR(MeanU(Pooled) / MeanU(Fast), 0.5, 0.1);
    int Honest = 0;
    for (const nlohmann::json& Reading : Pooled) {
        const double Error = Reading["reading"]["l"].get<double>() / Coil.L - 1;
        if (std::fabs(Error) <= 2 * Reading["reading"]["u_rel"].get<double>()) ++Honest;
    }
    EXPECT_GE(Honest, static_cast<int>(Pooled.size()) - 1);
}

}  // namespace
