// Readings on the realistic bench whose converters distort (both inputs'
// 2nd and 3rd harmonics at -70 dBc of full scale): the products fall on the
// precise table's detection lines, the reading stays within 0.02 % of the
// part, and its uncertainty covers what the distortion does to the tones:
// within three of it, carrying the warning.
#include <gtest/gtest.h>

#include <cmath>

#include "uFlawedBenchRun.h"

namespace {

TEST(DistortionAccuracy, ReadingsStayWithinTheirRaisedUncertainty) {
    const TKnownPart Parts[] = {{"27ohm", "r", 27},
                                {"57.3mH", "l", 57.3e-3},
                                {"8.2mH", "l", 8.2e-3},
                                {"1mH", "l", 1e-3},
                                {"10uF", "c", 10e-6}};
    TBenchFlaws Flaws;
    Flaws.DistortionDbc = -70;
    for (const TKnownPart& Part : Parts) {
        SCOPED_TRACE(Part.Text);
        const std::vector<nlohmann::json> Readings = MeasureFlawed(Part, Flaws, 3);
        for (const nlohmann::json& Reading : Readings) {
            const TReadError Read = ReadError(Reading, Part);
            EXPECT_LT(std::fabs(Read.Error), 2e-4) << Reading.dump();
            EXPECT_LT(std::fabs(Read.Error), 3 * Read.U) << Reading.dump();
            EXPECT_EQ(Reading["quality"]["warnings"], nlohmann::json::array({"distortion"}))
                << Reading.dump();
        }
        EXPECT_GE(Readings.size(), 3u);
    }
}

}  // namespace
