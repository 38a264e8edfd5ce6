// The comparison of a reading with a nominal: the band rule, the value of
// the nominal's kind taken from each model, and the sorting bands.
#include <gtest/gtest.h>

#include "uCompareVerdict.h"

namespace {

// A band passes when |deviation| + uncertainty stays within it, fails when |deviation| −
// uncertainty lies beyond it, and is uncertain in between. With a band of 1, −1.05 ± 0.1 reaches
// back to 0.95 and is uncertain, while 1.11 ± 0.1 starts at 1.01 and fails.
TEST(CompareVerdict, ABandPassesOnlyWhatItHoldsWithItsUncertainty) {
    const struct {
        long double Deviation, Uncertainty, Band;
        TVerdict Expected;
    } Cases[] = {
        {0.5L, 0.1L, 1, TVerdict::Pass},
        {-0.9L, 0.1L, 1, TVerdict::Pass},  // at the edge exactly
        {0.95L, 0.1L, 1, TVerdict::Uncertain},
        {-1.05L, 0.1L, 1, TVerdict::Uncertain},
        {1.11L, 0.1L, 1, TVerdict::Fail},
        {-6.4L, 0, 1, TVerdict::Fail},
        {1, 0, 1, TVerdict::Pass},
        {0, 2, 1, TVerdict::Uncertain},  // a reading too rough to judge
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(static_cast<double>(Case.Deviation));
        EXPECT_EQ(BandVerdict(Case.Deviation, Case.Uncertainty, Case.Band), Case.Expected);
    }
}

// Main is the value of the model's own kind and URel its relative uncertainty. R and UR, in
// absolute units, count only for models other than R, as their series resistance.
TReadingRecord Precise(TCircuitModel Model, long double Main, long double URel, long double R = 0,
                       long double UR = 0) {
    TReadingRecord Record;
    Record.Mode = TEstimatorMode::Precise;
    TComponentReading Reading;
    Reading.Model = Model;
    Reading.R = Model == TCircuitModel::R ? Main : R;
    Reading.UR = Model == TCircuitModel::R ? Main * URel : UR;
    // L and C both hold Main whatever the model, so only Model tells which of them is meant.
    Reading.L = Main;
    Reading.C = Main;
    Reading.URel = URel;
    Record.Component = Reading;
    return Record;
}

TEST(CompareVerdict, TheNominalsKindChoosesTheValueAndAnotherKindFails) {
    const TCompareSettings Capacitor{{TQuantityKind::Capacitance, 4.7e-6L}, 1, {}};
    // 4.7235 µF with u = 0.1 %: +0.5 % ± 0.2 % (two standard uncertainties).
    const TCompareResult Close =
        CompareReading(Precise(TCircuitModel::ParallelC, 4.7235e-6L, 1e-3L), Capacitor);
    // An absent deviation must stop the test here, before the optional is dereferenced.
    ASSERT_TRUE(Close.DeviationPct);
    EXPECT_NEAR(static_cast<double>(*Close.DeviationPct), 0.5, 1e-9);
    // The percentage is of the nominal, not of the reading: 2 · 0.1 % · 4.7235/4.7 = 0.201 %.
    EXPECT_NEAR(static_cast<double>(Close.UncertaintyPct), 0.2 * 1.005, 1e-9);
    EXPECT_EQ(Close.Verdict, TVerdict::Pass);
    EXPECT_EQ(CompareText(Close), "PASS  +0.500 % \u00b1 0.201 % of 4.7 \u00b5F \u00b1 1 %");

    // The number equals the nominal's, so a comparison that ignored the kind would pass it with no
    // deviation.
    const TCompareResult Coil = CompareReading(Precise(TCircuitModel::SeriesL, 4.7e-6L, 1e-5L), Capacitor);
    EXPECT_FALSE(Coil.DeviationPct);
    EXPECT_EQ(Coil.Verdict, TVerdict::Fail);
    EXPECT_EQ(CompareText(Coil), "FAIL  reads as an inductor, nominal 4.7 \u00b5F \u00b1 1 %");

    // No model fitted: nothing to judge.
    TReadingRecord None;
    None.Mode = TEstimatorMode::Precise;
    EXPECT_EQ(CompareReading(None, Capacitor).Verdict, TVerdict::Uncertain);

    // A resistance nominal takes the series resistance of a wire-wound part.
    const TCompareSettings Resistor{{TQuantityKind::Resistance, 47}, 2, {}};
    // 48.41/47 is +3 %, and 2 · 0.047/47 is 0.2 %, so even the near end, 2.8 %, is outside the 2 %
    // band.
    const TCompareResult Wound =
        CompareReading(Precise(TCircuitModel::SeriesL, 1e-6L, 1e-3L, 48.41L, 0.047L), Resistor);
    ASSERT_TRUE(Wound.DeviationPct);
    EXPECT_NEAR(static_cast<double>(*Wound.DeviationPct), 3, 1e-9);
    EXPECT_EQ(Wound.Verdict, TVerdict::Fail);
    EXPECT_EQ(CompareReading(Precise(TCircuitModel::R, 47.3L, 1e-4L), Resistor).Verdict, TVerdict::Pass);

    // The described reading has no uncertainty: the value alone decides.
    TReadingRecord Described;
    // Component stays empty here, so the kind comes from the letter and the number from Value:
    // 4.75/4.7 is +1.06 %, just over 1 %.
    Described.Model = 'C';
    Described.Value = 4.75e-6;
    const TCompareResult Judged = CompareReading(Described, Capacitor);
    EXPECT_EQ(Judged.UncertaintyPct, 0);
    EXPECT_EQ(Judged.Verdict, TVerdict::Fail);
}

TEST(CompareVerdict, ThePartGoesToTheFirstBandItPassesIn) {
    // Bands run from narrow to wide and Bin counts them from 1; the widest equals the tolerance of
    // 5 %.
    const TCompareSettings Sorting{{TQuantityKind::Inductance, 1e-3L}, 5, {1, 2, 5}};
    const struct {
        long double Value, URel;
        std::optional<std::size_t> Bin;
    } Cases[] = {
        {1.005e-3L, 1e-4L, 1},
        // −1 % ± 0.2 %: cut by the first band, inside the second.
        {0.99e-3L, 1e-3L, 2},
        {1.0199e-3L, 1e-5L, 2},
        {1.049e-3L, 1e-4L, 3},
        {1.06e-3L, 1e-4L, std::nullopt},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(static_cast<double>(Case.Value));
        const TCompareResult Result =
            CompareReading(Precise(TCircuitModel::SeriesL, Case.Value, Case.URel), Sorting);
        EXPECT_EQ(Result.Bin, Case.Bin);
        // Bin and verdict agree because no row straddles the 5 % edge: 1.049 mH reaches 4.92 %,
        // and 1.06 mH starts at 5.98 %.
        EXPECT_EQ(Result.Verdict, Case.Bin ? TVerdict::Pass : TVerdict::Fail);
    }
    const TCompareResult Out = CompareReading(Precise(TCircuitModel::SeriesL, 1.06e-3L, 1e-4L), Sorting);
    EXPECT_EQ(CompareText(Out), "FAIL  +6.000 % \u00b1 0.021 % of 1 mH \u00b1 5 %, in no bin");
}

}  // namespace
