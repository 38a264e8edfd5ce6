#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <set>

#include "uPreciseStimulus.h"

namespace {

using TZ = std::complex<long double>;
constexpr long double Pi = std::numbers::pi_v<long double>;
constexpr std::uint32_t Rates[] = {44100, 48000, 96000, 192000};

// Hz of every tone, from the plan's own frequencies.
std::vector<long double> ToneHz(const TPrecisePlan& P) {
    std::vector<long double> Hz;
    for (std::size_t i = 0; i < P.Bins.size(); ++i) Hz.push_back(P.Frequency(i));
    return Hz;
}

// A frequency in Hz as a converter at Rate shows it: folded about the rate.
long double Folded(long double Hz, long double Rate) {
    const long double F = std::fmod(std::fabs(Hz), Rate);
    return F > Rate / 2 ? Rate - F : F;
}

// Every product of order 2 and 3 of the tones, in Hz as the converter shows
// it, from the coefficient vectors themselves: a combination in which a tone
// cancels itself is of a lower order and left out.
std::set<long double> Products(const std::vector<long double>& Hz, long double Rate) {
    std::set<long double> Result;
    const std::size_t K = Hz.size();
    for (int Order = 2; Order <= 3; ++Order)
        for (std::size_t i = 0; i < K; ++i)
            for (std::size_t j = 0; j < K; ++j)
                for (std::size_t l = 0; l < (Order == 3 ? K : 1); ++l)
                    for (int Signs = 0; Signs < (1 << Order); ++Signs) {
                        std::map<std::size_t, int> Coefficients;
                        Coefficients[i] += 1;
                        Coefficients[j] += Signs & 1 ? -1 : 1;
                        if (Order == 3) Coefficients[l] += Signs & 2 ? -1 : 1;
                        int Total = 0;
                        long double F = 0;
                        for (const auto& [Tone, m] : Coefficients) {
                            Total += std::abs(m);
                            F += m * Hz[Tone];
                        }
                        if (Total == Order) Result.insert(Folded(F, Rate));
                    }
    return Result;
}

}  // namespace

TEST(PreciseStimulus, TestFrequenciesLieExactlyOnBinsAtEveryRate) {
    for (const std::uint32_t Rate : Rates) {
        const TPrecisePlan P = PlanPreciseStimulus(Rate);
        ASSERT_EQ(P.Length * 10, Rate);
        const std::vector<long double> Hz = ToneHz(P);
        for (const long double Test : {100.0L, 120.0L, 1000.0L, 10000.0L})
            EXPECT_NE(std::find(Hz.begin(), Hz.end(), Test), Hz.end()) << Test << " Hz at " << Rate;
        // 100 kHz lies above every one of these bands.
        EXPECT_LE(Hz.back(), 0.45L * Rate);
        EXPECT_GE(P.Bins.front(), 1u);
        EXPECT_TRUE(std::is_sorted(P.Bins.begin(), P.Bins.end()));
        // At least three tones in every octave from 1 kHz to the band's top.
        for (const long double From : Hz) {
            if (From < 1000 || 2 * From > 0.45L * Rate) continue;
            EXPECT_GE(
                std::count_if(Hz.begin(), Hz.end(), [&](long double F) { return F >= From && F < 2 * From; }),
                3)
                << "octave from " << From << " Hz at " << Rate;
        }
    }
}

TEST(PreciseStimulus, RatesWithoutTheBandOrTheBinsHaveNoPlan) {
    for (const std::uint32_t Rate : {8000u, 11025u, 22050u, 44101u}) {
        EXPECT_FALSE(IsPreciseRate(Rate)) << Rate;
        EXPECT_TRUE(PlanPreciseStimulus(Rate).Bins.empty()) << Rate;
    }
    EXPECT_TRUE(IsPreciseRate(32000));
}

TEST(PreciseStimulus, NoProductOfOrderTwoOrThreeFallsOnATone) {
    for (const std::uint32_t Rate : Rates) {
        const TPrecisePlan P = PlanPreciseStimulus(Rate);
        const std::vector<long double> Hz = ToneHz(P);
        const std::set<long double> Lines = Products(Hz, Rate);
        for (const long double F : Hz) EXPECT_EQ(Lines.count(F), 0u) << F << " Hz at " << Rate;
        // The detection lines the quality figures read are exactly these.
        const std::vector<std::uint8_t> Orders = ProductOrders(P.Bins, P.Length);
        std::set<long double> Marked;
        for (std::size_t k = 0; k < Orders.size(); ++k)
            if (Orders[k] != 0) Marked.insert(static_cast<long double>(k) * 10);
        EXPECT_EQ(Marked, Lines) << Rate;
    }
}

TEST(PreciseStimulus, LowTonesKeepOffTheHumFamilies) {
    for (const std::uint32_t Rate : Rates)
        for (const long double F : ToneHz(PlanPreciseStimulus(Rate))) {
            if (F == 100 || F == 120 || F == 1000) continue;  // test frequencies on hum harmonics
            for (const long double Family : {50.0L, 60.0L})
                for (long double Harmonic = Family; Harmonic <= 1000; Harmonic += Family)
                    EXPECT_GT(std::fabs(F - Harmonic), 10) << F << " Hz at " << Rate;
        }
    // The guard: the harmonics and one bin either side, up to 1 kHz.
    for (const std::size_t Bin : {4u, 5u, 6u, 7u, 9u, 11u, 99u, 100u, 101u})
        EXPECT_TRUE(IsHumGuardBin(Bin)) << Bin;
    for (const std::size_t Bin : {1u, 2u, 3u, 8u, 22u, 102u, 103u, 2000u})
        EXPECT_FALSE(IsHumGuardBin(Bin)) << Bin;
}

TEST(PreciseStimulus, TableLoopsSeamlesslyWithItsCrestFactor) {
    for (const std::uint32_t Rate : {44100u, 48000u}) {
        const TPrecisePlan P = PlanPreciseStimulus(Rate);
        const TDataVector x = PreciseStimulusTable(P, 0.9L);
        ASSERT_EQ(x.size(), P.Length);
        long double Peak = 0, Power = 0;
        for (const long double v : x) {
            Peak = std::max(Peak, std::fabs(v));
            Power += v * v;
        }
        Power /= static_cast<long double>(x.size());
        EXPECT_NEAR(static_cast<double>(Peak), 0.9, 1e-15);
        EXPECT_NEAR(static_cast<double>(Peak / std::sqrt(Power)), static_cast<double>(P.CrestFactor), 1e-12);
        // Schroeder's phases with clipping rounds: well below the 10-tone
        // octave table's crest and below that of random phases (about 4).
        EXPECT_LT(P.CrestFactor, 3.8L) << Rate;
        // Each tone a whole number of cycles at its phase, equal amplitudes,
        // and all the power in them: the period repeats without a seam.
        long double TonePower = 0;
        const long double Amplitude = Peak * std::sqrt(2 / static_cast<long double>(P.Bins.size())) /
                                      (P.CrestFactor);  // the rms shared by the tones
        for (std::size_t i = 0; i < P.Bins.size(); ++i) {
            TZ X = 0;
            for (std::size_t n = 0; n < P.Length; ++n)
                X += x[n] * std::polar(1.0L, -2 * Pi * static_cast<long double>(P.Bins[i] * n % P.Length) /
                                                 static_cast<long double>(P.Length));
            X *= 2 / static_cast<long double>(P.Length);
            TonePower += std::norm(X) / 2;
            EXPECT_NEAR(static_cast<double>(std::abs(X)), static_cast<double>(Amplitude), 1e-12);
            EXPECT_NEAR(static_cast<double>(std::remainder(std::arg(X) - P.Phases[i], 2 * Pi)), 0, 1e-12);
        }
        EXPECT_NEAR(static_cast<double>(TonePower / Power), 1, 1e-12);
    }
}
