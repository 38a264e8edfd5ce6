/*
 * Checks how numbers become a mantissa, a prefix and an optional uncertainty, and how a circuit
 * model picks its symbols, unit and main value. The tables run FormatEngineering with a digit
 * count, FormatWithUncertainty with a relative uncertainty and FormatToUncertainty with an
 * absolute one, and Joined flattens each result into one string. A row thus checks rounding,
 * prefix and uncertainty together.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "uReadingText.h"

namespace {

const std::string Micro = "\u00b5";

// The space after the mantissa stays even when the prefix is empty, hence the trailing space in
// "47.000 " and the two spaces before ± in "47.0  ± 23.5". The uncertainty is counted in the
// mantissa's prefix.
std::string Joined(const TValueText& Text) {
    return Text.Mantissa + " " + Text.Prefix + (Text.Uncertainty.empty() ? "" : " ± " + Text.Uncertainty);
}

TEST(ReadingText, EngineeringRoundsBeforeChoosingThePrefix) {
    // The digit count can decide the prefix: 0.99978e-3 is 999.78 µ at five digits, but at three
    // it rounds to 1000 µ and becomes 1.00 m. No prefix above T is used, so 4.7e15 shows as 4700
    // T.
    const struct {
        long double X;
        int Digits;
        std::string Expected;
    } Cases[] = {
        {0.99978e-3L, 5, "999.78 " + Micro},
        {999.996e-6L, 5, "1.0000 m"},
        {0.99978e-3L, 3, "1.00 m"},
        {999.5L, 3, "1.00 k"},
        {999.4L, 3, "999 "},
        {47.0L, 5, "47.000 "},
        {-2.5e-9L, 3, "-2.50 n"},
        {1e-18L, 3, "0.00100 f"},  // below the lowest prefix the mantissa shrinks
        {4.7e15L, 2, "4700 T"},
        {0, 5, "0 "},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Joined(FormatEngineering(Case.X, Case.Digits)), Case.Expected)
            << static_cast<double>(Case.X);
    // Exponent belongs to the prefix chosen after rounding, so it is −3 for m here and not −6.
    EXPECT_EQ(FormatEngineering(999.996e-6L, 5).Exponent, -3);
    EXPECT_EQ(FormatEngineering(4.7e15L, 2).Exponent, 12);
    EXPECT_EQ(FormatEngineering(std::numeric_limits<long double>::infinity(), 5).Mantissa, "inf");
    EXPECT_EQ(FormatEngineering(std::numeric_limits<long double>::quiet_NaN(), 5).Mantissa, "nan");
}

TEST(ReadingText, UncertaintySetsTheLastDigit) {
    // URel is relative to X: in the first row 1.0001e-3 · 2e-4 is 0.00020 m to two digits, so the
    // value ends at the fifth decimal too.
    const struct {
        long double X, URel;
        std::string Expected;
    } Cases[] = {
        {1.0001e-3L, 2e-4L, "1.00010 m ± 0.00020"},
        {999.97e-6L, 1e-5L, "999.970 " + Micro + " ± 0.010"},
        {999.996e-6L, 1e-4L, "1.0000 m ± 0.0001"},  // rounds up to the next prefix with it
        {47.0L, 0.5L, "47.0  ± 23.5"},              // at least 3 digits
        {47.0L, 1e-12L, "47.00000  ± 0.00000"},     // at most 7 digits
        {100e-9L, 0, "100.00 n"},                   // no uncertainty: 5 digits
        {-10.0L, 0.01L, "-10.00  ± 0.10"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Joined(FormatWithUncertainty(Case.X, Case.URel)), Case.Expected)
            << static_cast<double>(Case.X);
}

TEST(ReadingText, AValueRoundedToItsUncertainty) {
    // U is absolute here, and the minimum of three digits does not hold: 4.1 µ ± 18 µ keeps only
    // the 4.
    const struct {
        long double X, U;
        std::string Expected;
    } Cases[] = {
        {4.1e-6L, 18e-6L, "4 " + Micro + " ± 18"},       // the larger of the two sets the prefix
        {0.50211L, 0.0002L, "502.11 m ± 0.20"},          // the uncertainty's second digit is the last
        {-0.4e-6L, 18e-6L, "0 " + Micro + " ± 18"},      // rounds to nothing: 0, never "-0"
        {2.000015L, 0.000023L, "2.000015  ± 0.000023"},  // as many digits as the uncertainty asks
        {3.29e6L, 0.55e6L, "3.29 M ± 0.55"},
        {47.0L, 0, "47.000 "},  // no uncertainty: five digits
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Joined(FormatToUncertainty(Case.X, Case.U)), Case.Expected) << static_cast<double>(Case.X);
}

TEST(ReadingText, NamesOfTheModels) {
    const struct {
        TCircuitModel Model;
        const char *Name, *Main, *Unit, *Secondary;
    } Cases[] = {
        {TCircuitModel::R, "R", "Rx", "\u03a9", ""},
        {TCircuitModel::SeriesL, "Rs+Ls", "Ls", "H", "Rs"},
        {TCircuitModel::SeriesC, "Rs+Cs", "Cs", "F", "ESR"},
        {TCircuitModel::ParallelC, "Rp||Cp", "Cp", "F", "Rp"},
        {TCircuitModel::ParallelL, "Rp||Lp", "Lp", "H", "Rp"},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(CircuitModelName(Case.Model), Case.Name);
        EXPECT_EQ(MainSymbol(Case.Model), Case.Main);
        EXPECT_EQ(MainUnit(Case.Model), Case.Unit);
        EXPECT_EQ(SecondarySymbol(Case.Model), Case.Secondary);
    }
    TComponentReading Reading;
    Reading.Model = TCircuitModel::SeriesC;
    // The three components differ, so a MainValue that took the wrong one for the model would
    // fail.
    Reading.R = 0.1L;
    Reading.L = 5;
    Reading.C = 1e-5L;
    EXPECT_EQ(MainValue(Reading), 1e-5L);
    Reading.Model = TCircuitModel::R;
    EXPECT_EQ(MainValue(Reading), 0.1L);
}

}  // namespace
