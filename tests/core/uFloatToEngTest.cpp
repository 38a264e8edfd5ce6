/*
 * Checks FloatToEng, which gives three significant digits and a prefix from p to M, at the borders
 * between prefixes and for infinities and NaN, and MinInt for equal and unequal arguments.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "uFloatToEng.h"

namespace {

const std::string Micro = " \u00B5";

struct TCase {
    long double X;
    std::string Expected;
};

TEST(FloatToEng, PrefixRangesAndTheirBoundaries) {
    // The prefix is chosen before rounding, so 999.95 stays without one and prints as 1E3. From
    // 1000 upwards a border belongs to the smaller prefix: 1000000 is 1E3 k and 1000001 is 1 M.
    // Below 1 it belongs to the larger: 0.001 is 1 m. Zero and NaN end up with p.
    const TCase cases[] = {
        {1e9L, "1E3 M"},
        {2.5e7L, "25 M"},
        {1000001, "1 M"},
        {1000000, "1E3 k"},
        {1234.5L, "1.23 k"},
        {-2500, "-2.5 k"},
        {1000, "1E3 "},
        {999.95L, "1E3 "},
        {9.995L, "10 "},
        {12.345L, "12.3 "},
        {1, "1 "},
        {-1, "-1 "},
        {0.999L, "999 m"},
        {0.0015L, "1.5 m"},
        {0.001L, "1 m"},
        {0.00099L, "990" + Micro},
        {0.0000047L, "4.7" + Micro},
        {-0.0000047L, "-4.7" + Micro},
        {0.000001L, "1" + Micro},
        {0.00000099L, "990 n"},
        {0.000000001L, "1 n"},
        {0.00000000099L, "990 p"},
        {2.2e-15L, "0.0022 p"},
        {1e-17L, "0.00001 p"},
        {1.5e-18L, "1.5E-6 p"},
        {0, "0 p"},
        {std::numeric_limits<long double>::infinity(), "INF M"},
        {-std::numeric_limits<long double>::infinity(), "-INF M"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN p"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToEng(c.X), c.Expected) << static_cast<double>(c.X);
}

TEST(MinInt, ReturnsTheSmaller) {
    EXPECT_EQ(MinInt(5, 5), 5);
    EXPECT_EQ(MinInt(-1, 3), -1);
    EXPECT_EQ(MinInt(3, -1), -1);
}

}  // namespace
