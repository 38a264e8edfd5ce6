// Readings on the realistic bench whose converters distort (both inputs'
// 2nd and 3rd harmonics at -70 dBc of full scale): the products fall on the
// precise table's detection lines, the reading stays within 0.02 % of the
// part, and its uncertainty covers what the distortion does to the tones:
// within three of it, carrying the warning.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "uCliMeasureRun.h"

namespace {

TEST(DistortionAccuracy, ReadingsStayWithinTheirRaisedUncertainty) {
    struct TPart {
        const char* Text;
        const char* Key;  // of the main value in the JSON reading
        double Value;
    };
    const TPart Parts[] = {{"27ohm", "r", 27},
                           {"57.3mH", "l", 57.3e-3},
                           {"8.2mH", "l", 8.2e-3},
                           {"1mH", "l", 1e-3},
                           {"10uF", "c", 10e-6}};
    for (const TPart& Part : Parts) {
        SCOPED_TRACE(Part.Text);
        TSoundCards Cards(platform::sim::TClockMode::Virtual);
        TMeasureOptions Options = OnTheBench();
        Options.Component = Part.Text;
        Options.Format = TOutputFormat::Json;
        Options.BenchFlaws.DistortionDbc = -70;
        const TMeasured Result = MeasureOn(Cards, Options);
        ASSERT_EQ(Result.Status, 0) << Result.Err;
        std::istringstream Lines(Result.Out);
        std::size_t Readings = 0;
        for (std::string Line; std::getline(Lines, Line); ++Readings) {
            const nlohmann::json Reading = nlohmann::json::parse(Line)["reading"];
            const double Error = Reading[Part.Key].get<double>() / Part.Value - 1;
            const double U = std::string(Part.Key) == "r" ? Reading["u_r"].get<double>() / Part.Value
                                                          : Reading["u_rel"].get<double>();
            EXPECT_LT(std::fabs(Error), 2e-4) << Line;
            EXPECT_LT(std::fabs(Error), 3 * U) << Line;
            EXPECT_EQ(Reading["quality"]["warnings"], nlohmann::json::array({"distortion"})) << Line;
        }
        EXPECT_GE(Readings, 3u);
    }
}

}  // namespace
