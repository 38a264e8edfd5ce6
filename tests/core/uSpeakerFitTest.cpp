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
// not from the fit's own model.
struct TDriver {
    double Re = 6.2, Le = 0.5e-3, Bl = 7.1, Mms = 0.0182, Cms = 0.00096, Rms = 1.4;
    double L2 = 0, R2 = 0;
    double Fs() const { return 1 / (2 * Pi * std::sqrt(Mms * Cms)); }
    double Qms() const { return 2 * Pi * Fs() * Mms / Rms; }
    double Qes() const { return 2 * Pi * Fs() * Mms * Re / (Bl * Bl); }
    TZ Z(double Hz) const {
        const double w = 2 * Pi * Hz;
        const TZ Mech = TZ(Rms, w * Mms - 1 / (w * Cms));
        TZ Result = TZ(Re, w * Le) + Bl * Bl / Mech;
        if (L2 > 0) Result += TZ(0, w * L2) * R2 / (TZ(0, w * L2) + R2);
        return Result;
    }
};

std::vector<TSweepPoint> Curve(const TDriver& D, double RelNoise = 0, unsigned Seed = 1) {
    std::mt19937 Random(Seed);
    std::normal_distribution<double> Noise(0, RelNoise);
    std::vector<TSweepPoint> Points;
    for (double Hz = 10; Hz <= 20000; Hz *= std::exp2(1.0 / 24)) {
        TZ Z = D.Z(Hz);
        if (RelNoise > 0) Z += std::abs(Z) * TZ(Noise(Random), Noise(Random));
        Points.push_back({Hz, {Z.real(), Z.imag()}, 0});
    }
    return Points;
}

}  // namespace

TEST(SpeakerFit, RecoversTheParametersOfAModelCurveExactly) {
    for (const double L2 : {0.0, 1.2e-3}) {
        TDriver D;
        D.L2 = L2;
        D.R2 = 9;
        TSpeakerParameters P;
        std::string Error;
        ASSERT_TRUE(FitSpeaker(Curve(D), P, Error)) << Error;
        EXPECT_EQ(P.SemiInductance, L2 > 0);
        EXPECT_NEAR(P.Re.Value, D.Re, 1e-9 * D.Re);
        EXPECT_NEAR(P.Le.Value, D.Le, 1e-9 * D.Le);
        EXPECT_NEAR(P.Fs.Value, D.Fs(), 1e-9 * D.Fs());
        EXPECT_NEAR(P.Qms.Value, D.Qms(), 1e-9 * D.Qms());
        EXPECT_NEAR(P.Qes.Value, D.Qes(), 1e-9 * D.Qes());
        const double Qts = D.Qms() * D.Qes() / (D.Qms() + D.Qes());
        EXPECT_NEAR(P.Qts.Value, Qts, 1e-9 * Qts);
        if (L2 > 0) {
            EXPECT_NEAR(P.L2.Value, L2, 1e-8 * L2);
            EXPECT_NEAR(P.R2.Value, 9, 1e-8 * 9);
        }
        EXPECT_LT(P.Residual, 1e-12);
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
        ASSERT_FALSE(P.SemiInductance);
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
    std::swap(Falling[3], Falling[4]);
    EXPECT_FALSE(FitSpeaker(Falling, P, Error));
    EXPECT_NE(Error.find("point 5"), std::string::npos);
}

TEST(SpeakerFit, VasAndBlByAddedMassAndByKnownVolume) {
    const TDriver Free;
    const double Diameter = 0.13, Sd = Pi * Diameter * Diameter / 4;
    const double Vas = AirDensity * SoundSpeed * SoundSpeed * Sd * Sd * Free.Cms;
    TSpeakerParameters F, L, B;
    std::string Error;
    ASSERT_TRUE(FitSpeaker(Curve(Free), F, Error)) << Error;

    TDriver Loaded = Free;
    const double Mass = 0.010;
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
    const double Cab = Box / (AirDensity * SoundSpeed * SoundSpeed * Sd * Sd);
    Boxed.Cms = Free.Cms * Cab / (Free.Cms + Cab);
    ASSERT_TRUE(FitSpeaker(Curve(Boxed), B, Error)) << Error;
    ASSERT_TRUE(KnownVolumeVolume(F, B, Box, Diameter, V, Error)) << Error;
    EXPECT_NEAR(V.Vas.Value, Vas, 1e-6 * Vas);
    ASSERT_TRUE(V.Bl);
    EXPECT_NEAR(V.Bl->Value, Free.Bl, 1e-6 * Free.Bl);
    ASSERT_TRUE(KnownVolumeVolume(F, B, Box, 0, V, Error)) << Error;
    EXPECT_FALSE(V.Bl);

    EXPECT_FALSE(AddedMassVolume(F, B, Mass, Diameter, V, Error));  // the "loaded" resonance rose
    EXPECT_NE(Error.find("not below"), std::string::npos);
    EXPECT_FALSE(KnownVolumeVolume(F, L, Box, Diameter, V, Error));
    EXPECT_NE(Error.find("not above"), std::string::npos);
}
