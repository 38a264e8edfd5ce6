#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "uGeneralFormat.h"

namespace {

struct TCase {
    long double X;
    int Digits;
    std::string Expected;
};

constexpr long double Infinity = std::numeric_limits<long double>::infinity();

TEST(FloatToGeneral, RoundsAndChoosesTheNotation) {
    const TCase Cases[] = {
        {0, 3, "0"},
        {-0.0L, 3, "0"},
        {-0.0L, 15, "0"},
        {12.345L, 3, "12.3"},
        {-2.5L, 3, "-2.5"},
        {100, 3, "100"},
        {9.994L, 3, "9.99"},
        // Carries: the decimal 9.995 rounds up even though its binary form is just below it.
        {9.995L, 3, "10"},
        {-9.995L, 3, "-10"},
        {0.125L, 2, "0.13"},
        {-0.125L, 2, "-0.13"},
        {999.4L, 3, "999"},
        {999.5L, 3, "1E3"},
        {1234, 3, "1.23E3"},
        {-1234, 3, "-1.23E3"},
        // Fixed notation reaches down to a rounded magnitude of 0.00001.
        {0.00001L, 3, "0.00001"},
        {0.0000099999L, 3, "0.00001"},
        {0.0000099L, 3, "9.9E-6"},
        {-0.0000099L, 3, "-9.9E-6"},
        {1.5e-7L, 3, "1.5E-7"},
        {1e20L, 3, "1E20"},
        {-1e20L, 15, "-1E20"},
        {1e4000L, 3, "1E4000"},
        {std::numeric_limits<long double>::denorm_min(), 3, "3.65E-4951"},
        // Fifteen digits, from doubles as the mixer and the settings file pass them.
        {1.0 / 3, 15, "0.333333333333333"},
        {0.1 + 0.2, 15, "0.3"},
        {4.7, 15, "4.7"},
        {1.0 / 131072, 15, "7.62939453125E-6"},
        {0.00006103515625, 15, "0.00006103515625"},
        {123456789012345.0, 15, "123456789012345"},
        {1234567890123456.0, 15, "1.23456789012346E15"},
        {1e-300, 15, "1E-300"},
        // Digits outside 1..18 are taken as the nearest end.
        {0.46L, 0, "0.5"},
        {1.0L / 3, 25, "0.333333333333333333"},
        {Infinity, 3, "INF"},
        {-Infinity, 15, "-INF"},
        {std::numeric_limits<long double>::quiet_NaN(), 3, "NAN"},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(FloatToGeneral(Case.X, Case.Digits), Case.Expected)
            << static_cast<double>(Case.X) << " with " << Case.Digits << " digits";
}

}  // namespace
