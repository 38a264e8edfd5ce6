#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <random>

#include "uComponentFit.h"

namespace {

using Complex = std::complex<long double>;
constexpr long double TwoPi = 2 * std::numbers::pi_v<long double>;

// Ten octave points from 93.75 Hz of Z(f), each with complex Gaussian noise
// of standard deviation Sigma·|Z| (both parts together) and that variance.
template <class TZ>
std::vector<TFitSample> Points(TZ Z, long double Sigma, std::mt19937& Random) {
    std::normal_distribution<double> Noise(0, 1);
    std::vector<TFitSample> Samples;
    for (int k = 0; k < 10; ++k) {
        // The octaves run from 93.75 Hz to 93.75 * 512 = 48000 Hz.
        const long double f = 93.75L * (1 << k);
        const Complex z = Z(f);
        // Each part gets standard deviation s, so both together have variance 2s² = (Sigma *
        // |Z|)², the figure stored with the sample.
        const long double s = Sigma * std::abs(z) / std::sqrt(2.0L);
        Samples.push_back({f, {z.real() + s * Noise(Random), z.imag() + s * Noise(Random)}, 2 * s * s});
    }
    return Samples;
}

Complex SeriesRL(long double R, long double L, long double f) { return {R, TwoPi * f * L}; }
Complex ParallelRC(long double R, long double C, long double f) {
    return 1.0L / Complex(1 / R, TwoPi * f * C);
}

TEST(ComponentFit, ChoosesTheModelOrObeysTheForcedOne) {
    std::mt19937 Random(3);
    struct TCase {
        const char* Name;
        std::function<Complex(long double)> Z;
        TModelChoice Choice;
        TCircuitModel Want;
    };
    const TCase Cases[] = {
        // A resistor whose points wander by 1e-5 reads as R, not a few nH.
        {"47ohm", [](long double) { return Complex(47, 0); }, TModelChoice::Auto, TCircuitModel::R},
        {"5ohm+1mH", [](long double f) { return SeriesRL(5, 1e-3L, f); }, TModelChoice::Auto,
         TCircuitModel::SeriesL},
        {"1kohm||100nF", [](long double f) { return ParallelRC(1000, 100e-9L, f); }, TModelChoice::Auto,
         TCircuitModel::ParallelC},
        {"1kohm||100nF as series", [](long double f) { return ParallelRC(1000, 100e-9L, f); },
         TModelChoice::Series, TCircuitModel::SeriesC},
        {"5ohm+1mH as parallel", [](long double f) { return SeriesRL(5, 1e-3L, f); }, TModelChoice::Parallel,
         TCircuitModel::ParallelL},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const auto Reading = FitComponent(Points(Case.Z, 1e-5L, Random), Case.Choice, 1000);
        ASSERT_TRUE(Reading);
        EXPECT_EQ(Reading->Model, Case.Want) << Reading->Headline;
    }
    EXPECT_FALSE(FitComponent({}, TModelChoice::Auto, 1000));
    EXPECT_FALSE(FitComponent({{100, {NAN, 0}, 0}}, TModelChoice::Auto, 1000));
}

// A reactance must stand out of the scatter the points really have, not only
// the scatter they state: whether the points state it honestly or 30 times
// too small (a resistor read through coarse rounding), a false reactance is
// as rare as a 3-sigma excursion (about 0.5 % with four reactive models; at
// most 2 % of 400 windows allowed, 3 % where the scatter itself is estimated
// from the points' 18 degrees of freedom). Before, the understated case read
// a reactance in most windows.
TEST(ComponentFit, AResistorWithoutVisibleReactanceReadsAsR) {
    const struct {
        const char* Name;
        long double Ohms, Sigma, Understated;
        int Windows, FalseAllowed;
    } Cases[] = {
        {"18.7 ohm, scatter understated", 18.7L, 1e-3L, 30, 400, 12},
        {"2.9 kohm, honest scatter", 2900, 3e-4L, 1, 400, 8},
        {"47 ohm, honest scatter", 47, 1e-5L, 1, 400, 8},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        int False = 0;
        for (int Seed = 1; Seed <= Case.Windows; ++Seed) {
            std::mt19937 Random(static_cast<unsigned>(Seed));
            std::vector<TFitSample> Samples =
                Points([&](long double) { return Complex(Case.Ohms, 0); }, Case.Sigma, Random);
            for (TFitSample& S : Samples) S.Variance /= Case.Understated * Case.Understated;
            const auto Reading = FitComponent(Samples, TModelChoice::Auto, 1000);
            ASSERT_TRUE(Reading);
            if (Reading->Model != TCircuitModel::R) ++False;
        }
        EXPECT_LE(False, Case.FalseAllowed);
    }
}

// A loss too small to see is none: Rs and Rp never read negative, Q never
// below zero, and the loss carries its uncertainty.
TEST(ComponentFit, ALosslessPartNeverReadsANegativeLoss) {
    for (const TModelChoice Choice : {TModelChoice::Series, TModelChoice::Parallel}) {
        for (unsigned Seed = 1; Seed <= 40; ++Seed) {
            std::mt19937 Random(Seed);
            const auto Reading = FitComponent(
                Points([](long double f) { return SeriesRL(0, 1e-3L, f); }, 1e-4L, Random), Choice, 1000);
            ASSERT_TRUE(Reading);
            ASSERT_NE(Reading->Model, TCircuitModel::R) << "seed " << Seed << ": " << Reading->Headline;
            EXPECT_GE(Reading->R, 0) << "seed " << Seed;
            EXPECT_GE(Reading->Q, 0) << "seed " << Seed;
            EXPECT_GE(Reading->D, 0) << "seed " << Seed;
            EXPECT_GT(Choice == TModelChoice::Series ? Reading->UR : Reading->UG, 0);
        }
    }
}

// Over many windows of noisy points, the truth lies within two standard
// uncertainties of the reading about 95 % of the time.
TEST(ComponentFit, TheUncertaintyIsHonest) {
    std::mt19937 Random(11);
    int Inside = 0;
    constexpr int Trials = 400;
    for (int t = 0; t < Trials; ++t) {
        const auto Reading =
            FitComponent(Points([](long double f) { return SeriesRL(2, 1e-3L, f); }, 1e-3L, Random),
                         TModelChoice::Auto, 1000);
        ASSERT_TRUE(Reading);
        ASSERT_EQ(Reading->Model, TCircuitModel::SeriesL);
        // URel is relative to the value, hence the ratio to the true 1 mH on the left.
        if (std::fabs(Reading->L / 1e-3L - 1) <= 2 * Reading->URel) ++Inside;
    }
    // About 380 of 400 are expected. Fewer than 360 means the stated uncertainty is too small,
    // more than 396 that it is too large; both fail.
    EXPECT_GE(Inside, Trials * 90 / 100);
    EXPECT_LE(Inside, Trials * 99 / 100);
}

TEST(ComponentFit, QAndDAndTheSpotPointComeFromTheModelAndTheNearestPoint) {
    std::mt19937 Random(5);
    const auto Reading = FitComponent(Points([](long double f) { return SeriesRL(2, 1e-3L, f); }, 0, Random),
                                      TModelChoice::Auto, 1000);
    ASSERT_TRUE(Reading);
    // 93.75·2^k: 750 Hz and 1500 Hz are nearest 1 kHz, 750 on a log scale.
    EXPECT_DOUBLE_EQ(static_cast<double>(Reading->Spot.Freq), 750.0);
    EXPECT_NEAR(static_cast<double>(Reading->Q), static_cast<double>(TwoPi * 750 * 1e-3L / 2), 1e-9);
    EXPECT_NEAR(static_cast<double>(Reading->D * Reading->Q), 1.0, 1e-12);
    EXPECT_NEAR(
        static_cast<double>(Reading->Spot.PhaseDeg),
        static_cast<double>(std::atan2(TwoPi * 750 * 1e-3L, 2.0L) * 180 / std::numbers::pi_v<long double>),
        1e-9);
    EXPECT_NEAR(static_cast<double>(ModelReactance(*Reading, 100)), static_cast<double>(TwoPi * 100 * 1e-3L),
                1e-12);
}

}  // namespace
