// The parameters at the test frequency from the spot's point, against the
// textbook conversions of a series Rs + jXs (Lp = Ls(1 + 1/Q²),
// Rp = Rs(1 + Q²), Cp = Cs/(1 + D²)), the comparison with the fitted
// model, and the display pairs built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "uDisplayPair.h"
#include "uSpotParameters.h"

namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;

// The spot of Rs in series with L (henries, > 0) or C (farads, < 0 marks a
// capacitor) at F Hz, with the variance of Z.
TSpotImpedance SeriesSpot(long double Rs, long double L, long double C, long double F,
                          long double Variance = 0) {
    const long double W = 2 * Pi * F;
    // A positive L alone selects the inductive branch and C is then ignored; with L at 0, C must
    // be non-zero because it divides. At 1 kHz, 1 mH gives X = +6.2832 ohm and 10 µF gives X =
    // −15.915 ohm.
    const long double X = L > 0 ? W * L : -1 / (W * C);
    // atan2 takes the sign of the angle from X and still yields 90° when Rs is 0, where a plain
    // X/Rs would divide by zero.
    return {F, std::hypot(Rs, X), std::atan2(X, Rs) * 180 / Pi, Rs, X, Variance};
}

// The ratio is compared with 1, so one tolerance serves farads and kilohms alike and a wrong sign
// fails too. Want must not be 0; zero results are checked with EXPECT_EQ instead.
void ExpectRelative(long double Got, long double Want, long double Tolerance = 1e-12L) {
    EXPECT_NEAR(static_cast<double>(Got / Want), 1.0, static_cast<double>(Tolerance))
        << Got << " vs " << Want;
}

// Each part is taken at two frequencies because the series and parallel forms part ways as Q
// falls. For 2 ohm and 1 mH, Q is 3.1416 at 1 kHz, so Lp is 1.1013 mH; at 120 Hz Q is 0.37699 and
// Lp grows to 8.036 mH.
TEST(SpotParameters, SeriesAndParallelFormsOfTwoOhmsAndAMillihenryAndOfATenthOfAnOhmAndTenMicrofarads) {
    struct TCase {
        const char* Part;
        long double Rs, L, C, F;
    };
    for (const TCase& Case :
         {TCase{"2ohm+1mH", 2, 1e-3L, 0, 1000}, TCase{"2ohm+1mH", 2, 1e-3L, 0, 120},
          TCase{"0.1ohm+10uF", 0.1L, 0, 10e-6L, 1000}, TCase{"0.1ohm+10uF", 0.1L, 0, 10e-6L, 10000}}) {
        SCOPED_TRACE(std::string(Case.Part) + " at " + std::to_string(static_cast<double>(Case.F)));
        const TSpotParameters P = SpotParameters(SeriesSpot(Case.Rs, Case.L, Case.C, Case.F));
        const long double W = 2 * Pi * Case.F;
        const long double X = Case.L > 0 ? W * Case.L : -1 / (W * Case.C);
        // The magnitude of X keeps Q and D positive for the capacitor as well, whose X is
        // negative.
        const long double Q = std::fabs(X) / Case.Rs, D = 1 / Q;
        ExpectRelative(P.Q, Q);
        ExpectRelative(P.D, D);
        ExpectRelative(P.Rs, Case.Rs);
        ExpectRelative(P.Rp, Case.Rs * (1 + Q * Q));
        ExpectRelative(P.ZAbs, std::hypot(Case.Rs, X));
        if (Case.L > 0) {
            ExpectRelative(P.Ls, Case.L);
            ExpectRelative(P.Lp, Case.L * (1 + 1 / (Q * Q)));
            // Solving X = −1/(ωC) with a positive X gives a negative C, about −25.33 µF for 1 mH
            // at 1 kHz.
            EXPECT_LT(P.Cs, 0);  // the capacitive form of an inductor
            EXPECT_GT(P.ThetaDeg, 0);
        } else {
            ExpectRelative(P.Cs, Case.C);
            ExpectRelative(P.Cp, Case.C / (1 + D * D));
            EXPECT_LT(P.Ls, 0);
            EXPECT_LT(P.ThetaDeg, 0);
        }
    }
}

TEST(SpotParameters, UncertaintyIsThatOfOnePartOfTheImpedanceOverItsValue) {
    // Variance 2e-6 ohm² of both parts: 1e-3 ohm on each.
    const TSpotParameters P = SpotParameters(SeriesSpot(2, 1e-3L, 0, 1000, 2e-6L));
    // The variance is shared by two parts, so each has sqrt(2e-6 / 2) = 1e-3 ohm. Over X = 6.2832
    // ohm that is 1.59e-4, over Rs = 2 ohm it is 5e-4.
    ExpectRelative(P.UReactiveRel, 1e-3L / (2 * Pi * 1000 * 1e-3L));
    ExpectRelative(P.UResistiveRel, 1e-3L / 2);
    EXPECT_EQ(SpotParameters(SeriesSpot(2, 1e-3L, 0, 1000)).UReactiveRel, 0);
}

TEST(SpotParameters, LosslessAndResistivePointsGiveInfiniteFactorsAndRp) {
    const TSpotParameters Lossless = SpotParameters(SeriesSpot(0, 1e-3L, 0, 1000));
    EXPECT_TRUE(std::isinf(Lossless.Q));
    EXPECT_TRUE(std::isinf(Lossless.Rp));
    EXPECT_EQ(Lossless.D, 0);
    // The spot is written out field by field because SeriesSpot cannot make X = 0: with L at 0 it
    // takes the capacitor branch.
    const TSpotParameters Resistor = SpotParameters({1000, 47, 0, 47, 0, 0});
    EXPECT_TRUE(std::isinf(Resistor.D));
    EXPECT_EQ(Resistor.Q, 0);
    ExpectRelative(Resistor.Rp, 47);
}

// A fitted Rs+Ls reading of L with relative uncertainty URel whose spot is
// Rs + jωLs at 1 kHz with the variance of Z.
TReadingRecord FittedCoil(long double L, long double URel, long double SpotLs, long double Variance) {
    TReadingRecord Record;
    TComponentReading R;
    R.Model = TCircuitModel::SeriesL;
    R.R = 2;
    R.L = L;
    R.URel = URel;
    // The spot gets its own SpotLs while the model keeps L, which lets a test set the two apart by
    // a chosen amount.
    R.Spot = SeriesSpot(2, SpotLs, 0, 1000, Variance);
    Record.Component = R;
    // The first and last frequencies here are the 100 Hz and 20 kHz that the expected text names
    // as the range.
    Record.Points = {{100, 2, 0.63}, {1000, 2, 6.3}, {20000, 2, 126}};
    return Record;
}

TEST(SpotParameters, TheReadingSaysBothWhenTheSpotAndTheModelDifferBeyondTheirUncertainty) {
    // A 0.21 % difference with 0.01 % uncertainties on both.
    const long double SpotVariance = 2 * std::pow(1e-4L * 2 * Pi * 1000 * 1.0021e-3L, 2);
    // The factor 2 in the variance leaves 1e-4 of X on the reactive part. Combined with the
    // model's 1e-4 that is 1.41e-4, so the limit of three times is about 0.042 %, and 0.21 % lies
    // far beyond it.
    const TReadingRecord Differs = FittedCoil(1e-3L, 1e-4L, 1.0021e-3L, SpotVariance);
    EXPECT_TRUE(SpotDiffersFromModel(*Differs.Component));
    // The inductance shown is the spot's 1.0021 mH, not the model's 1 mH. value_or lets a missing
    // text fail as "none" rather than dereference an empty optional.
    EXPECT_EQ(SpotAndModelText(Differs).value_or("none"),
              "Ls= 1.0021 mH at 1 kHz; over 100 Hz\u202620 kHz: Rs+Ls");
    // 0.04 % is within three times the combined 0.014 %.
    const TReadingRecord Agrees = FittedCoil(1e-3L, 1e-4L, 1.0004e-3L, SpotVariance);
    EXPECT_FALSE(SpotDiffersFromModel(*Agrees.Component));
    EXPECT_FALSE(SpotAndModelText(Agrees));
    // Without any uncertainty only the last digits may differ.
    EXPECT_FALSE(SpotDiffersFromModel(*FittedCoil(1e-3L, 0, 1e-3L * (1 + 1e-9L), 0).Component));
    // With both uncertainties 0 the limit would be 0 and rounding alone would count as a
    // difference. These two checks place the remaining tolerance between 1e-9 and 1e-5 of the
    // value.
    EXPECT_TRUE(SpotDiffersFromModel(*FittedCoil(1e-3L, 0, 1.00001e-3L, 0).Component));
    EXPECT_FALSE(SpotAndModelText(TReadingRecord{}));
}

TEST(SpotParameters, CompactFrequencies) {
    EXPECT_EQ(CompactFrequencyText(1000), "1 kHz");
    EXPECT_EQ(CompactFrequencyText(120), "120 Hz");
    EXPECT_EQ(CompactFrequencyText(12500), "12.5 kHz");
    EXPECT_EQ(CompactFrequencyText(46.875L), "46.88 Hz");
    EXPECT_EQ(CompactFrequencyText(10), "10 Hz");
}

TEST(DisplayPair, EveryChoiceShowsItsPairAtTheSpot) {
    const TSpotImpedance Coil = SeriesSpot(2, 1e-3L, 0, 1000);
    const TSpotImpedance Capacitor = SeriesSpot(0.1L, 0, 10e-6L, 1000);
    // Xc is negative, so it is negated to give a positive D: 0.1 / 15.915 = 0.0062832.
    const long double Xc = -1 / (2 * Pi * 1000 * 10e-6L), Dc = 0.1L / -Xc;
    struct TCase {
        TDisplayChoice Choice;
        const TSpotImpedance* Spot;
        const char* Primary;
        long double PrimaryValue;
        const char* Secondary;
        long double SecondaryValue;
        const char* Text;
    };
    // The texts carry five significant digits. The coil's Q is exactly Pi, as 2π · 1000 · 1e-3 /
    // 2; the capacitor's Rp is 0.1 · (1 + 159.15²), about 2533.1 ohm.
    const TCase Cases[] = {
        {TDisplayChoice::LsQ, &Coil, "Ls", 1e-3L, "Q", Pi, "Ls= 1.0000 mH  Q= 3.1416 at 1 kHz"},
        {TDisplayChoice::LsRs, &Coil, "Ls", 1e-3L, "Rs", 2, "Ls= 1.0000 mH  Rs= 2.0000 \u03A9 at 1 kHz"},
        {TDisplayChoice::CsD, &Capacitor, "Cs", 10e-6L, "D", Dc, "Cs= 10.000 \u00B5F  D= 0.0062832 at 1 kHz"},
        {TDisplayChoice::CsEsr, &Capacitor, "Cs", 10e-6L, "ESR", 0.1L,
         "Cs= 10.000 \u00B5F  ESR= 100.00 m\u03A9 at 1 kHz"},
        {TDisplayChoice::CpD, &Capacitor, "Cp", 10e-6L / (1 + Dc * Dc), "D", Dc,
         "Cp= 9.9996 \u00B5F  D= 0.0062832 at 1 kHz"},
        {TDisplayChoice::CpRp, &Capacitor, "Cp", 10e-6L / (1 + Dc * Dc), "Rp", 0.1L * (1 + 1 / (Dc * Dc)),
         "Cp= 9.9996 \u00B5F  Rp= 2.5331 k\u03A9 at 1 kHz"},
        {TDisplayChoice::ZTheta, &Coil, "|Z|", std::hypot(2.0L, 2 * Pi), "\u03B8",
         std::atan2(2 * Pi, 2.0L) * 180 / Pi, "|Z|= 6.5938 \u03A9  \u03B8= 72.343\u00B0 at 1 kHz"},
        {TDisplayChoice::RX, &Capacitor, "R", 0.1L, "X", Xc, "R= 100.00 m\u03A9  X= -15.915 \u03A9 at 1 kHz"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(DisplayChoiceName(Case.Choice));
        // Nothing but Spot is filled in, so the pair has to come from the spot and not from fitted
        // values.
        TComponentReading Reading;
        Reading.Spot = *Case.Spot;
        const auto Pair = DisplayPair(Reading, Case.Choice);
        ASSERT_TRUE(Pair);
        EXPECT_EQ(Pair->Primary.Symbol, Case.Primary);
        EXPECT_EQ(Pair->Secondary.Symbol, Case.Secondary);
        ExpectRelative(Pair->Primary.Value, Case.PrimaryValue);
        ExpectRelative(Pair->Secondary.Value, Case.SecondaryValue);
        EXPECT_EQ(DisplayPairText(*Pair, Case.Spot->Freq), Case.Text);
        TReadingRecord Record;
        // This headline differs from every expected text, so a match below shows that the line was
        // built from the spot and not copied from Result.
        Record.Result = "Ls= 1.0000 mH";
        Record.Component = Reading;
        EXPECT_EQ(DisplayedHeadline(Record, Case.Choice), Case.Text);
    }
}

TEST(DisplayPair, AutoKeepsTheRecordsHeadlineAndNamesRoundTrip) {
    TReadingRecord Record;
    Record.Result = "Lx= 1 mH";  // the described mode: no whole reading
    // Without a Component there is no spot to convert, so even an explicit choice falls back to
    // Result.
    EXPECT_EQ(DisplayedHeadline(Record, TDisplayChoice::LsQ), "Lx= 1 mH");
    Record.Component = TComponentReading{};
    EXPECT_EQ(DisplayedHeadline(Record, TDisplayChoice::Auto), "Lx= 1 mH");
    EXPECT_FALSE(DisplayPair(*Record.Component, TDisplayChoice::Auto));
    // The eight pairs of the test above and Auto make nine; a choice added to the list changes
    // this count.
    EXPECT_EQ(DisplayChoices().size(), 9u);
    // The round trip also needs the names to be distinct, since a shared name could parse back to
    // only one of its choices.
    for (const TDisplayChoice Choice : DisplayChoices())
        EXPECT_EQ(ParseDisplayChoice(DisplayChoiceName(Choice)), Choice);
    // An unknown spelling yields no choice at all, rather than quietly becoming Auto.
    EXPECT_FALSE(ParseDisplayChoice("LS-Q"));
    EXPECT_EQ(DisplayChoiceCaption(TDisplayChoice::ZTheta), "Z\u2013\u03B8");
}

}  // namespace
