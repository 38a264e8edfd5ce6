// The spot reading at the bench meters' test frequencies: on the precise
// table 100 Hz, 120 Hz, 1 kHz and 10 kHz are tones at every rate that has
// it, so --spot reads at exactly the frequency asked, and the part's |Z|
// there is that of its analytic impedance.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>
#include <string>

#include "uCliMeasureRun.h"

namespace {

namespace fs = std::filesystem;

TEST(ExactSpot, TheTestFrequenciesAreReadExactlyAtEveryRate) {
    const fs::path Folder = fs::temp_directory_path() / ("tarvik-spot-" + std::to_string(::getpid()));
    fs::create_directories(Folder);
    constexpr double L = 1e-3;  // the bench's 1mH, a pure inductance
    for (const std::uint32_t Rate : {44100u, 48000u, 96000u})
        for (const double Spot : {100.0, 120.0, 1000.0, 10000.0}) {
            SCOPED_TRACE(std::to_string(Rate) + " Hz, spot " + std::to_string(Spot));
            TSoundCards Cards(platform::sim::TClockMode::Virtual);
            TMeasureOptions Options = OnTheBench();
            Options.Rate = Rate;
            Options.Seconds = 1;
            Options.Format = TOutputFormat::Json;
            Options.Estimator.Spot = Spot;
            // Each rate calibrates once; its other spots use the kept entry.
            Options.CalibrationFile = (Folder / "calibrations.ini").string();
            const TMeasured Result = MeasureOn(Cards, Options);
            ASSERT_EQ(Result.Status, 0) << Result.Err;
            std::istringstream Lines(Result.Out);
            std::size_t Readings = 0;
            for (std::string Line; std::getline(Lines, Line);) {
                const nlohmann::json Reading = nlohmann::json::parse(Line)["reading"];
                EXPECT_EQ(Reading["spot"]["f"].get<double>(), Spot);
                const double Truth = 2 * std::numbers::pi * Spot * L;
                EXPECT_NEAR(Reading["spot"]["z_abs"].get<double>() / Truth - 1, 0, 2e-3);
                ++Readings;
            }
            EXPECT_GE(Readings, 1u);
        }
    fs::remove_all(Folder);
}

}  // namespace
