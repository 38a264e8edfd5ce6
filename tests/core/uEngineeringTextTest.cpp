/*
 * Checks EngineeringText, which prints a value with an SI prefix and a given number of significant
 * digits.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "uEngineeringText.h"

namespace {

TEST(EngineeringText, RangesPrefixesAndRounding) {
    // The prefix follows the rounded value: 999.96 at three digits becomes 1000 and so 1 kHz,
    // while 999.4 stays 999 Hz. Trailing zeros are dropped, as in 4.7 at five digits.
    const struct {
        long double X;
        int Digits;
        const char* Text;
    } Cases[] = {
        {1000, 3, "1 kHz"},           {999.96L, 3, "1 kHz"},
        {999.4L, 3, "999 Hz"},        {2.1e6L, 3, "2.1 MHz"},
        {31.2e-12L, 3, "31.2 pHz"},   {0.5e-12L, 3, "500 fHz"},
        {2e12L, 3, "2 THz"},          {0, 3, "0 Hz"},
        {-0.041L, 3, "-41 mHz"},      {26.3e-9L, 3, "26.3 nHz"},
        {4.7e-6L, 5, "4.7 \u00B5Hz"}, {1.00012e3L, 5, "1.0001 kHz"},
    };
    for (const auto& c : Cases) EXPECT_EQ(EngineeringText(c.X, c.Digits, "Hz"), c.Text) << c.Text;
}

}  // namespace
