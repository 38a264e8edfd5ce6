#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "uSpeakerFit.h"

namespace {

using TZ = std::complex<double>;
constexpr double Pi = std::numbers::pi;

// A driver from its physical parts: Re, Le, BL, Mms, Cms, Rms (the textbook
// analogy), so the expected fs and Q figures come from their definitions,
// not from the fit's own model. The voice coil may add an eddy-current loop
// L2 ∥ R2 and a semi-inductance K·(jω)^n, together if need be (a coil no
// single model of the fit has).
struct TDriver {
    double Re = 6.2, Le = 0.5e-3, Bl = 7.1, Mms = 0.0182, Cms = 0.00096, Rms = 1.4;
    double L2 = 0, R2 = 0;
    double K = 0, N = 0, K2 = 0, N2 = 0;
    double Fs() const { return 1 / (2 * Pi * std::sqrt(Mms * Cms)); }
    double Qms() const { return 2 * Pi * Fs() * Mms / Rms; }
    double Qes() const { return 2 * Pi * Fs() * Mms * Re / (Bl * Bl); }
    double Qts() const { return Qms() * Qes() / (Qms() + Qes()); }
    TZ Z(double Hz) const {
        const double w = 2 * Pi * Hz;
        const TZ Mech = TZ(Rms, w * Mms - 1 / (w * Cms));
        TZ Result = TZ(Re, w * Le) + Bl * Bl / Mech;
        if (L2 > 0) Result += TZ(0, w * L2) * R2 / (TZ(0, w * L2) + R2);
        if (K > 0) Result += K * std::pow(TZ(0, w), N);
        if (K2 > 0) Result += K2 * std::pow(TZ(0, w), N2);
        return Result;
    }
    // The parts that give these figures (with a cone of 10 g).
    static TDriver Of(double Re, double Fs, double Qms, double Qes) {
        TDriver D;
        D.Re = Re;
        D.Mms = 0.010;
        const double w = 2 * Pi * Fs;
        D.Cms = 1 / (w * w * D.Mms);
        D.Rms = w * D.Mms / Qms;
        D.Bl = std::sqrt(w * D.Mms * Re / Qes);
        return D;
    }
};

std::vector<TSweepPoint> Curve(const TDriver& D, double RelNoise = 0, unsigned Seed = 1) {
    std::mt19937 Random(Seed);
    std::normal_distribution<double> Noise(0, RelNoise);
    std::vector<TSweepPoint> Points;
    // 24 points per octave in rising order, an order the fit insists on.
    for (double Hz = 10; Hz <= 20000; Hz *= std::exp2(1.0 / 24)) {
        TZ Z = D.Z(Hz);
        // The noise scales with |Z| and is drawn separately for the real and imaginary parts. The
        // seed makes each curve repeatable.
        if (RelNoise > 0) Z += std::abs(Z) * TZ(Noise(Random), Noise(Random));
        Points.push_back({Hz, {Z.real(), Z.imag()}, 0});
    }
    return Points;
}

}  // namespace

TEST(SpeakerFit, RecoversTheParametersOfAModelCurveExactly) {
    // Each voice-coil model's own curve: the fit keeps that model (no more
    // complex one) and every figure to rounding.
    const struct {
        TVoiceCoil Coil;
        TDriver D;
    } Cases[] = {
        {TVoiceCoil::Le, {.Le = 0.5e-3}},
        {TVoiceCoil::LeL2R2, {.Le = 0.5e-3, .L2 = 1.2e-3, .R2 = 9}},
        {TVoiceCoil::Semi, {.Le = 0, .K = 0.027, .N = 0.68}},
        {TVoiceCoil::LeSemi, {.Le = 0.2e-3, .K = 0.0085, .N = 0.72}},
    };
    for (const auto& [Coil, D] : Cases) {
        TSpeakerParameters P;
        std::string Error;
        ASSERT_TRUE(FitSpeaker(Curve(D), P, Error)) << Error;
        SCOPED_TRACE(VoiceCoilName(Coil));
        EXPECT_EQ(P.Coil, Coil) << VoiceCoilName(P.Coil);
        EXPECT_NEAR(P.Re.Value, D.Re, 1e-9 * D.Re);
        EXPECT_NEAR(P.Fs.Value, D.Fs(), 1e-9 * D.Fs());
        EXPECT_NEAR(P.Qms.Value, D.Qms(), 1e-9 * D.Qms());
        EXPECT_NEAR(P.Qes.Value, D.Qes(), 1e-9 * D.Qes());
        EXPECT_NEAR(P.Qts.Value, D.Qts(), 1e-9 * D.Qts());
        EXPECT_NEAR(P.Le.Value, D.Le, 1e-9 * 0.5e-3);
        EXPECT_NEAR(P.L2.Value, D.L2, 1e-8 * 1.2e-3);
        EXPECT_NEAR(P.R2.Value, D.R2, 1e-8 * 9);
        EXPECT_NEAR(P.K.Value, D.K, 1e-8 * 0.027);
        EXPECT_NEAR(P.N.Value, D.N, 1e-8);
        EXPECT_LT(P.Quality.Residual, 1e-12);
        EXPECT_TRUE(P.Quality.Warnings.empty());
        EXPECT_EQ(P.Quality.Points, Curve(D).size());
    }
}

TEST(SpeakerFit, UncertaintiesAreHonestOnANoisyCurve) {
    // 0.3 % noise per point: over 20 curves each figure lies within 2 u of
    // the truth in about 95 % of cases.
    TDriver D;
    int Inside = 0, Total = 0;
    for (unsigned Seed = 1; Seed <= 20; ++Seed) {
        TSpeakerParameters P;
        std::string Error;
        ASSERT_TRUE(FitSpeaker(Curve(D, 0.003, Seed), P, Error)) << Error;
        ASSERT_EQ(P.Coil, TVoiceCoil::Le) << Seed;
        const std::pair<TFigure, double> Figures[] = {
            {P.Re, D.Re}, {P.Le, D.Le}, {P.Fs, D.Fs()}, {P.Qms, D.Qms()}, {P.Qes, D.Qes()}};
        for (const auto& [Got, Want] : Figures) {
            EXPECT_GT(Got.U, 0);
            EXPECT_LT(std::fabs(Got.Value - Want), 5 * Got.U);
            Inside += std::fabs(Got.Value - Want) <= 2 * Got.U;
            ++Total;
        }
    }
    EXPECT_GE(Inside, 0.9 * Total);
}

TEST(SpeakerFit, CurvesThatAreNoLoudspeakerAreRefused) {
    TSpeakerParameters P;
    std::string Error;
    std::vector<TSweepPoint> Few = Curve(TDriver());
    Few.resize(5);
    EXPECT_FALSE(FitSpeaker(Few, P, Error));
    EXPECT_NE(Error.find("at least"), std::string::npos);
    std::vector<TSweepPoint> Resistor;
    for (double Hz = 10; Hz < 20000; Hz *= 1.1) Resistor.push_back({Hz, {8, 0}, 0});
    EXPECT_FALSE(FitSpeaker(Resistor, P, Error));
    EXPECT_NE(Error.find("no resonance"), std::string::npos);
    std::vector<TSweepPoint> Falling = Curve(TDriver());
    // After the swap the entry at index 4 has a lower frequency than the one before it; the
    // message counts from one and so names point 5.
    std::swap(Falling[3], Falling[4]);
    EXPECT_FALSE(FitSpeaker(Falling, P, Error));
    EXPECT_NE(Error.find("point 5"), std::string::npos);
}

TEST(SpeakerFit, VasAndBlByAddedMassAndByKnownVolume) {
    const TDriver Free;
    const double Diameter = 0.13, Sd = Pi * Diameter * Diameter / 4;
    // Vas is the air volume as compliant as the suspension when driven by a piston of area Sd.
    const double Vas = AirDensity * SoundSpeed * SoundSpeed * Sd * Sd * Free.Cms;
    TSpeakerParameters F, L, B;
    std::string Error;
    ASSERT_TRUE(FitSpeaker(Curve(Free), F, Error)) << Error;

    TDriver Loaded = Free;
    const double Mass = 0.010;
    // Ten grams more lower the resonance from about 38.1 to 30.6 Hz; the method draws on this
    // shift.
    Loaded.Mms += Mass;
    ASSERT_TRUE(FitSpeaker(Curve(Loaded), L, Error)) << Error;
    TSpeakerVolume V;
    ASSERT_TRUE(AddedMassVolume(F, L, Mass, Diameter, V, Error)) << Error;
    EXPECT_NEAR(V.Vas.Value, Vas, 1e-6 * Vas);
    ASSERT_TRUE(V.Bl && V.Mms && V.Cms);
    EXPECT_NEAR(V.Bl->Value, Free.Bl, 1e-6 * Free.Bl);
    EXPECT_NEAR(V.Mms->Value, Free.Mms, 1e-6 * Free.Mms);

    // A closed box of 20 l adds its air's compliance in series.
    const double Box = 0.020;
    TDriver Boxed = Free;
    // The piston area turns the box volume into a mechanical compliance. Combined with the
    // suspension it gives a smaller total, so the resonance rises.
    const double Cab = Box / (AirDensity * SoundSpeed * SoundSpeed * Sd * Sd);
    Boxed.Cms = Free.Cms * Cab / (Free.Cms + Cab);
    ASSERT_TRUE(FitSpeaker(Curve(Boxed), B, Error)) << Error;
    ASSERT_TRUE(KnownVolumeVolume(F, B, Box, Diameter, V, Error)) << Error;
    EXPECT_NEAR(V.Vas.Value, Vas, 1e-6 * Vas);
    ASSERT_TRUE(V.Bl);
    EXPECT_NEAR(V.Bl->Value, Free.Bl, 1e-6 * Free.Bl);
    // A diameter of 0 means unknown: the volume ratio still works, but Bl needs the area. V still
    // holds Bl from the previous call, so the function has to clear it.
    ASSERT_TRUE(KnownVolumeVolume(F, B, Box, 0, V, Error)) << Error;
    EXPECT_FALSE(V.Bl);

    EXPECT_FALSE(AddedMassVolume(F, B, Mass, Diameter, V, Error));  // the "loaded" resonance rose
    EXPECT_NE(Error.find("not below"), std::string::npos);
    // The reverse mix-up: the curve with added mass stands in for the box, and its resonance fell
    // instead of rising.
    EXPECT_FALSE(KnownVolumeVolume(F, L, Box, Diameter, V, Error));
    EXPECT_NE(Error.find("not above"), std::string::npos);
}

namespace {

// |error| of a figure over its stated uncertainty.
double Sigmas(const TFigure& Got, double Want) { return std::fabs(Got.Value - Want) / Got.U; }
double Relative(const TFigure& Got, double Want) { return std::fabs(Got.Value / Want - 1); }

}  // namespace

TEST(SpeakerFit, LossyVoiceCoilsReadWithinOnePercentOrWarnWithHonestUncertainties) {
    // Held-out curves of drivers whose coil sits in iron, 0.05 % noise: the
    // fit's own models include K(jω)^n, so these read within 1 %; where a
    // model is short of the coil (the last two: a semi-inductance and an
    // eddy loop together, two semi-inductances) the fit warns and states
    // uncertainties that hold every error within three of them.
    const struct {
        const char* Name;
        TDriver D;
    } Cases[] = {
        {"K 0.027, n 0.68", {.Le = 0, .K = 0.027, .N = 0.68}},
        {"K 0.0085, n 0.72", {.Le = 0, .K = 0.0085, .N = 0.72}},
        {"K 0.012, n 0.55, Le 0.1 mH", {.Le = 0.1e-3, .K = 0.012, .N = 0.55}},
        {"K 0.02, n 0.8, Le 0.3 mH", {.Le = 0.3e-3, .K = 0.02, .N = 0.8}},
        {"K 0.006, n 0.62, Le 0.05 mH", {.Le = 0.05e-3, .K = 0.006, .N = 0.62}},
        {"K 0.015, n 0.7 with an eddy loop", {.Le = 0.05e-3, .L2 = 0.6e-3, .R2 = 3, .K = 0.015, .N = 0.7}},
        {"K 0.03, n 0.55 and K 0.0005, n 0.95", {.Le = 0, .K = 0.03, .N = 0.55, .K2 = 0.0005, .N2 = 0.95}},
    };
    for (const auto& [Name, D] : Cases) {
        SCOPED_TRACE(Name);
        for (unsigned Seed = 1; Seed <= 3; ++Seed) {
            const std::vector<TSweepPoint> Points = Curve(D, 0.0005, Seed);
            TSpeakerParameters P;
            std::string Error;
            ASSERT_TRUE(FitSpeaker(Points, P, Error)) << Error;
            const std::pair<TFigure, double> Figures[] = {
                {P.Re, D.Re}, {P.Fs, D.Fs()}, {P.Qms, D.Qms()}, {P.Qes, D.Qes()}, {P.Qts, D.Qts()}};
            bool WithinOnePercent = true;
            double WorstSigmas = 0;
            for (const auto& [Got, Want] : Figures) {
                WithinOnePercent = WithinOnePercent && Relative(Got, Want) < 0.01;
                WorstSigmas = std::max(WorstSigmas, Sigmas(Got, Want));
            }
            const bool Warned = !P.Quality.Warnings.empty();
            EXPECT_TRUE(WithinOnePercent || (Warned && WorstSigmas < 3))
                << VoiceCoilName(P.Coil) << " Re " << P.Re.Value << " Qes " << P.Qes.Value << " vs "
                << D.Qes() << ", worst " << WorstSigmas << " u, warned " << Warned << ", inflation "
                << P.Quality.Inflation << ", residual " << P.Quality.Residual << ", noise "
                << P.Quality.Noise;
            // Where the coil is one of the models, there is no misfit to warn of.
            if (D.L2 == 0 && D.K2 == 0) {
                EXPECT_FALSE(Warned) << P.Quality.Warnings.front();
            }
            if (Warned) {
                EXPECT_GT(P.Quality.Inflation, 1);
            }
        }
    }
}

TEST(SpeakerFit, TheResonanceIsFoundFromTheCurvesShapeNotItsLargestImpedance) {
    // fs 71 Hz behind a lossy coil: |Z| at 20 kHz is higher than at fs.
    TDriver D = TDriver::Of(3.2, 71, 2.6, 0.81);
    D.Le = 0.05e-3;
    D.K = 0.0062;
    D.N = 0.74;
    ASSERT_GT(std::abs(D.Z(20000)), 2 * std::abs(D.Z(71)));
    TSpeakerParameters P;
    std::string Error;
    ASSERT_TRUE(FitSpeaker(Curve(D, 0.0005), P, Error)) << Error;
    const std::pair<TFigure, double> Figures[] = {
        {P.Re, D.Re}, {P.Fs, 71}, {P.Qms, 2.6}, {P.Qes, 0.81}, {P.Qts, D.Qts()}};
    for (const auto& [Got, Want] : Figures)
        EXPECT_LT(Relative(Got, Want), 0.01) << Got.Value << " vs " << Want;
    EXPECT_NEAR(P.N.Value, 0.74, 0.02);

    // A curve cut to begin above the resonance, or to end below it, says so.
    const std::vector<TSweepPoint> Whole = Curve(D);
    const struct {
        double From, To;
        const char* Says;
    } Cuts[] = {{120, 20000, "starts above the resonance"}, {10, 50, "ends below the resonance"}};
    for (const auto& Cut : Cuts) {
        std::vector<TSweepPoint> Part;
        for (const TSweepPoint& Point : Whole)
            if (Point.Freq >= Cut.From && Point.Freq <= Cut.To) Part.push_back(Point);
        EXPECT_FALSE(FitSpeaker(Part, P, Error));
        EXPECT_NE(Error.find("no resonance inside the curve"), std::string::npos) << Error;
        EXPECT_NE(Error.find(Cut.Says), std::string::npos) << Error;
    }
}

TEST(SpeakerFit, ADenseCurveIsDecimatedAndReadTheSame) {
    // 200 000 points at even spacing in frequency, as a long FFT gives:
    // the fit takes at most MaxFitPoints of them and reads the figures.
    TDriver D;
    D.K = 0.01;
    D.N = 0.7;
    std::vector<TSweepPoint> Dense;
    for (int i = 1; i <= 200000; ++i) {
        const double Hz = 0.1 * i;
        const TZ Z = D.Z(Hz);
        Dense.push_back({Hz, {Z.real(), Z.imag()}, 0});
    }
    TSpeakerParameters P;
    std::string Error;
    ASSERT_TRUE(FitSpeaker(Dense, P, Error)) << Error;
    EXPECT_EQ(P.Quality.CurvePoints, Dense.size());
    EXPECT_LE(P.Quality.Points, MaxFitPoints);
    EXPECT_GT(P.Quality.Points, MaxFitPoints / 2);
    EXPECT_NEAR(P.Fs.Value, D.Fs(), 1e-9 * D.Fs());
    EXPECT_NEAR(P.Qes.Value, D.Qes(), 1e-9 * D.Qes());
}
