/*
 * Holds reading texts to exact strings: values with prefix and unit, headline and details,
 * secondary values with their uncertainty, quality factors and the calibration summary. The
 * reading tests fill one TComponentReading by hand and change a few fields between checks, so a
 * later expectation depends on what earlier lines left in it. Comparing whole strings makes
 * spacing, signs and trailing zeros part of what is checked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "uReadingFormat.h"
#include "uToneCalibrator.h"

namespace {

TEST(ReadingFormat, FiveDigitsAndNeverAMantissaOf1000) {
    struct TCase {
        long double Value;
        const char* Unit;
        const char* Text;
    };
    // 0.000999996 H is 999.996 µH, which five digits would turn into 1000.0, so it moves up to
    // 1.0000 mH. Zero, infinity and NaN show no digits after the point and no prefix.
    const TCase Cases[] = {
        {0.00099978L, "H", "999.78 \u00B5H"},
        {0.000999996L, "H", "1.0000 mH"},
        {47, "\u03A9", "47.000 \u03A9"},
        {1e-8L, "F", "10.000 nF"},
        {999.996L, "\u03A9", "1.0000 k\u03A9"},
        {0, "H", "0 H"},
        {-0.0123456L, "\u03A9", "-12.346 m\u03A9"},
        {2.2e-12L, "F", "2.2000 pF"},
        {std::numeric_limits<long double>::infinity(), "\u03A9", "\u221E \u03A9"},
        {std::nanl(""), "H", "? H"},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(FormatReadingValue(Case.Value, Case.Unit), Case.Text) << Case.Text;
    EXPECT_EQ(FormatSignificant(0.0799154L, 5), "0.079915");
    EXPECT_EQ(FormatSignificant(12.5131L, 5), "12.513");
}

TEST(ReadingFormat, HeadlineAndDetailsNameTheModel) {
    TComponentReading R;
    R.Model = TCircuitModel::SeriesL;
    R.L = 1.00012e-3L;
    R.R = 0.50211L;
    R.Q = 12.513L;
    R.D = 1 / R.Q;
    // The first three numbers reach the details line as 1.000 kHz, 6.2992 Ω and 85.420°.
    R.Spot = {1000, 6.2992L, 85.42L, 0.5L, 6.28L};
    R.URel = 4e-5L;
    EXPECT_EQ(ReadingHeadline(R), "Ls= 1.0001 mH");
    EXPECT_EQ(ReadingDetails(R),
              "Rs= 502.11 m\u03A9  Q= 12.513  D= 0.079917  |Z|= 6.2992 \u03A9 \u2220 85.420\u00B0 at 1.000 "
              "kHz  u= 0.0040 %");
    R.UR = 0.0002L;
    EXPECT_EQ(SecondaryText(R), "Rs= 502.11 m\u03A9 \u00B1 0.20 m\u03A9");
    R.Model = TCircuitModel::R;
    R.R = 47;
    EXPECT_EQ(ReadingHeadline(R), "Rx= 47.000 \u03A9");
    EXPECT_EQ(CircuitModelName(TCircuitModel::ParallelC), "Rp||Cp");
}

// What a bench meter shows of a loss it cannot see: Rs within its
// uncertainty of zero, Rp only bounded, Q and D beyond 10^4 as bounds.
TEST(ReadingFormat, SecondaryValuesCarryTheirUncertaintyAndBounds) {
    TComponentReading R;
    R.Model = TCircuitModel::SeriesL;
    R.R = 4.1e-6L;
    R.UR = 18e-6L;
    EXPECT_EQ(SecondaryText(R), "Rs= 4 \u00B5\u03A9 \u00B1 18 \u00B5\u03A9");
    // The flag permits the ≈ 0 form: 4.1 µΩ lies within twice 18 µΩ, while the 40 µΩ set next
    // exceeds 36 µΩ and stays a value.
    EXPECT_EQ(SecondaryText(R, true), "Rs \u2248 0 \u00B1 18 \u00B5\u03A9");
    R.R = 40e-6L;  // beyond two uncertainties: a value
    EXPECT_EQ(SecondaryText(R, true), "Rs= 40 \u00B5\u03A9 \u00B1 18 \u00B5\u03A9");
    R.Model = TCircuitModel::SeriesC;
    EXPECT_EQ(SecondaryText(R), "ESR= 40 \u00B5\u03A9 \u00B1 18 \u00B5\u03A9");
    R.Model = TCircuitModel::ParallelL;
    R.R = std::numeric_limits<long double>::infinity();  // the fit's conductance was at or below zero
    // With R infinite the bound comes from the conductance's uncertainty: 1 / (2·1e-7 S) = 5 MΩ.
    R.UG = 1e-7L;
    EXPECT_EQ(SecondaryText(R), "Rp > 5.00 M\u03A9");
    R.R = 1000;
    R.UR = 0.5L;
    R.UG = 0.5e-6L;
    EXPECT_EQ(SecondaryText(R), "Rp= 1.00000 k\u03A9 \u00B1 0.00050 k\u03A9");
    R.Model = TCircuitModel::R;
    EXPECT_EQ(SecondaryText(R), "");

    const struct {
        long double X;
        std::string Text;
    } Factors[] = {
        {12.5131L, "12.513"},          {9999, "9999.0"},
        {1132616, "> 10\u2074"},       {std::numeric_limits<long double>::infinity(), "> 10\u2074"},
        {0.5e-4L, "< 10\u207B\u2074"}, {0, "< 10\u207B\u2074"},
    };
    for (const auto& Case : Factors) EXPECT_EQ(QualityFactorText(Case.X), Case.Text);
    // A text that already opens with a comparison sign takes no equals sign.
    EXPECT_EQ(Labelled("Q", "12.513"), "Q= 12.513");
    EXPECT_EQ(Labelled("Q", "> 10\u2074"), "Q > 10\u2074");
}

TEST(ToneCalibrationSummary, GivesTheGainAndPhaseRanges) {
    TToneRatios Ratios;
    Ratios.Freq = {100, 1000};
    // The stored phase is the negative of the usual one.
    Ratios.Ratio = {{0.9712L, 0}, {std::cos(0.0321L), -std::sin(0.0321L)}};
    // The second ratio has magnitude 1 and angle −0.0321 rad, which negated is 1.84°; the first
    // supplies the low gain and the zero phase.
    EXPECT_EQ(TToneCalibrator::Summary(Ratios),
              "Tone calibration: gain 0.9712\u20261.0000, phase +0.00\u00B0\u2026+1.84\u00B0.");
}

}  // namespace
