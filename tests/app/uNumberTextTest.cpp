/*
 * Runs tables of texts through the number parsers and checks the text FormatReal writes, also by
 * reading it back. A refused text gives nullopt, which keeps it apart from a valid zero.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "uNumberText.h"

namespace {

TEST(NumberText, IntegersAreDecimalOrHexadecimalWithPrefix) {
    const struct {
        std::string Text;
        // The range is that of 32 bits: 0x7FFFFFFF is the largest value, and 0x80000000 is
        // refused, not wrapped to a negative number. A leading zero does not mean octal, so "012"
        // is 12 and not 10.
        std::optional<std::int32_t> Expected;
    } Cases[] = {
        {"0", 0},
        {"-5", -5},
        {"012", 12},
        {"0x1", 1},
        {"0X1f", 31},
        {"0x7FFFFFFF", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"0x", std::nullopt},  // two characters: not hexadecimal, not decimal
        {"0x-1", std::nullopt},
        {"0x80000000", std::nullopt},
        {"2147483648", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1.5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(TryParseInteger(Case.Text), Case.Expected) << '"' << Case.Text << '"';
}

TEST(NumberText, RealsUseTheDecimalPointOnly) {
    const struct {
        std::string Text;
        // Compared exactly with long double literals, so parsing through a double would fail for
        // 4.7 where long double is wider.
        std::optional<long double> Expected;
    } Cases[] = {
        {"10", 10.0L},         {"4.7", 4.7L},         {" 4.7\t", 4.7L},
        {".5", 0.5L},          {"5.", 5.0L},          {"+2", 2.0L},
        {"-2e-3", -2e-3L},     {"1e+20", 1e20L},      {"4,7", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt},    {"  ", std::nullopt},
        {"1e", std::nullopt},  {"+-1", std::nullopt}, {"0x10", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e5000", std::nullopt},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(TryParseReal(Case.Text), Case.Expected) << '"' << Case.Text << '"';
}

TEST(NumberText, ResistancesTakeAPrefixAndAUnit) {
    const struct {
        std::string Text;
        // Case matters in the prefix: "470m" is 0.47 and "1 MΩ" a million. The prefix can also
        // push a value out of range, as in "1e4932k".
        std::optional<long double> Expected;
    } Cases[] = {
        {"10", 10.0L},
        {"4.7", 4.7L},
        {"1k", 1000.0L},
        {"2.2 kohm", 2200.0L},
        {"2.2kOhm", 2200.0L},
        {"1 M\u03a9", 1e6L},
        {"470m", 0.47L},
        {" 47 ohm ", 47.0L},
        {"1e3", 1000.0L},
        {"-5", -5.0L},
        {"0", 0.0L},
        {"1e", std::nullopt},
        {"12abc", std::nullopt},
        {"k", std::nullopt},
        {"ohm", std::nullopt},
        {"1kk", std::nullopt},
        {"1 ohm k", std::nullopt},
        {"inf", std::nullopt},
        {"1e4932k", std::nullopt},
        {"4,7", std::nullopt},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(TryParseResistance(Case.Text), Case.Expected) << '"' << Case.Text << '"';
}

TEST(NumberText, RealsAreWrittenInGeneralFormatWith15Digits) {
    EXPECT_EQ(FormatReal(10), "10");
    EXPECT_EQ(FormatReal(4.7), "4.7");
    // The sum is slightly above 0.3 in binary; 15 digits round that away.
    EXPECT_EQ(FormatReal(0.1 + 0.2), "0.3");
    EXPECT_EQ(FormatReal(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(FormatReal(-1e20), "-1E20");
    EXPECT_EQ(FormatReal(1e-12), "1E-12");
    // Rounding to 15 digits shifts a value by at most 5e-15 of itself, which is within the 1e-14
    // allowed.
    for (const double X : {1.0 / 3, 47e3, 1e-12, 123456.789012345})
        EXPECT_NEAR(static_cast<double>(*TryParseReal(FormatReal(X))), X, X * 1e-14);
}

}  // namespace
