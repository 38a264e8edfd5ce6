#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <random>

#include "uFour1.h"
#include "uSweepEstimator.h"
#include "uSweepStimulus.h"

namespace {

using TZ = std::complex<long double>;
constexpr long double Pi = std::numbers::pi_v<long double>;

TSweepPlan Plan(std::uint32_t Rate = 48000, double Density = 24, double From = 10, double To = 20000) {
    TSweepSettings S;
    S.Sampling = Rate;
    S.Density = Density;
    S.From = From;
    S.To = To;
    return PlanSweep(S);
}

// One period of the plan's tones, each through H(f), by an inverse transform
// of its own (not the stimulus's synthesis), started Shift samples late.
TDataVector Through(const TSweepPlan& P, const std::function<TZ(long double)>& H, std::size_t Shift) {
    const std::size_t N = P.Length;
    // N complex numbers with real and imaginary parts interleaved: bin k sits at 2k and 2k + 1.
    // Bins without a tone stay zero.
    TDataVector W(2 * N, 0);
    for (std::size_t i = 0; i < P.Bins.size(); ++i) {
        const TZ X = 0.002L * H(P.Frequency(i)) * std::polar(1.0L, P.Phases[i]);
        W[2 * P.Bins[i]] = X.real();
        W[2 * P.Bins[i] + 1] = X.imag();
        // The mirrored bin N − b gets the complex conjugate, which makes the transform's output
        // real; the loop below can therefore read the real parts alone.
        W[2 * (N - P.Bins[i])] = X.real();
        W[2 * (N - P.Bins[i]) + 1] = -X.imag();
    }
    Four1(W, static_cast<std::int32_t>(N), +1);
    TDataVector x(N);
    // The signal is periodic, so a late start is only a rotation of the table. Two channels built
    // with the same Shift keep their ratio at each tone, since both phases turn by the same angle.
    for (std::size_t n = 0; n < N; ++n) x[n] = W[2 * ((n + Shift) % N)];
    return x;
}

// The inputs of a card with a 5 µs later, 3 % weaker right channel and a
// 7 Hz high-pass on the left one.
TZ Left(long double Hz) { return TZ(0, Hz / 7) / TZ(1, Hz / 7); }
// The delay is a phase that grows with frequency: at 20 kHz, 5 µs is a tenth of a cycle, or 36°. A
// single gain factor could not correct that, so the calibration has to work tone by tone.
TZ Right(long double Hz) { return 0.97L * std::polar(1.0L, -2 * Pi * Hz * 5e-6L); }

// Periods of both channels fed in chunks of 1000 samples, with optional noise.
void Feed(TSweepEstimator& E, const TDataVector& L, const TDataVector& R, std::size_t Periods, double Noise,
          std::mt19937& Random) {
    std::normal_distribution<double> Gauss(0, Noise);
    TDataMatrix Chunk(2);
    for (std::size_t p = 0; p < Periods; ++p)
        for (std::size_t n = 0; n < L.size(); n += 1000) {
            const std::size_t End = std::min(L.size(), n + 1000);
            Chunk[0].assign(L.begin() + static_cast<std::ptrdiff_t>(n),
                            L.begin() + static_cast<std::ptrdiff_t>(End));
            Chunk[1].assign(R.begin() + static_cast<std::ptrdiff_t>(n),
                            R.begin() + static_cast<std::ptrdiff_t>(End));
            if (Noise > 0)
                for (auto& Channel : Chunk)
                    for (long double& x : Channel) x += Gauss(Random);
            E.Feed(Chunk);
        }
}

}  // namespace

TEST(SweepStimulus, TonesOnLogSpacedBinsWithALowCrestFactor) {
    const struct {
        std::uint32_t Rate;
        double Density;
    } Cases[] = {{44100, 12}, {48000, 24}, {48000, 48}, {96000, 24}, {192000, 12}};
    for (const auto [Rate, Density] : Cases) {
        {
            const TSweepPlan P = Plan(Rate, Density);
            // The length doubles with the rate from 48 to 96 to 192 kHz, which keeps the bin width
            // at 48000/65536 = 0.73 Hz.
            EXPECT_EQ(P.Length, Rate <= 48000 ? 65536u : Rate == 96000 ? 131072u : 262144u);
            ASSERT_GT(P.Bins.size(), 10u);
            // Tones lie on whole bins, so the first may miss the asked 10 Hz by half a bin. At 48
            // kHz, 10 Hz is bin 13.65; bin 14 is 10.25 Hz, within the allowed 0.37 Hz.
            EXPECT_NEAR(static_cast<double>(P.Frequency(0)), 10, 0.5 * Rate / P.Length);
            EXPECT_LE(static_cast<double>(P.Frequency(P.Bins.size() - 1)), 20000 + 0.5 * Rate / P.Length);
            for (std::size_t i = 1; i < P.Bins.size(); ++i) {
                // Strictly rising also means that no bin is used twice, which could easily happen
                // at the low end, where log spacing asks for steps smaller than one bin. For
                // density 24 and bin 1000 the gap allowed below is 1000 · 0.0293 + 1.5, cut to 30;
                // for bin 14 it is 1.
                ASSERT_GT(P.Bins[i], P.Bins[i - 1]);
                // Never wider than the density asks (plus a bin of rounding).
                EXPECT_LE(P.Bins[i] - P.Bins[i - 1],
                          static_cast<std::size_t>(P.Bins[i - 1] * (std::exp2(1 / Density) - 1) + 1.5));
            }
            // Below the 4.6 of the zero-phase octave table; the default
            // sweep well below.
            EXPECT_LT(P.CrestFactor, Rate == 48000 && Density == 24 ? 3.5L : 4.3L) << Rate << " " << Density;
        }
    }
    // The top is clipped to the rate's band.
    const TSweepPlan Low = Plan(11025);
    // Plan still asks for 20000 Hz here, but 0.45 of the rate is 4961 Hz, a little under the
    // Nyquist limit of 5512.5 Hz.
    EXPECT_LE(static_cast<double>(Low.Frequency(Low.Bins.size() - 1)), 0.45 * 11025);
}

TEST(SweepStimulus, TheTableHoldsExactlyTheTonesAtTheReportedCrestFactor) {
    const TSweepPlan P = Plan(48000, 24, 100, 5000);
    const TDataVector T = SweepTable(P, 0.45L);
    long double Peak = 0, Power = 0;
    for (const long double x : T) {
        Peak = std::max(Peak, std::fabs(x));
        Power += x * x;
    }
    EXPECT_NEAR(static_cast<double>(Peak), 0.45, 1e-15);
    EXPECT_NEAR(static_cast<double>(Peak / std::sqrt(Power / T.size())), static_cast<double>(P.CrestFactor),
                1e-12);
    TDataVector W(2 * T.size(), 0);
    for (std::size_t n = 0; n < T.size(); ++n) W[2 * n] = T[n];
    Four1(W, static_cast<std::int32_t>(T.size()), -1);
    std::vector<bool> Tone(T.size() / 2 + 1, false);
    for (const std::size_t b : P.Bins) Tone[b] = true;
    long double ToneLevel = std::hypot(W[2 * P.Bins[0]], W[2 * P.Bins[0] + 1]);
    for (std::size_t k = 0; k <= T.size() / 2; ++k) {
        const long double Level = std::hypot(W[2 * k], W[2 * k + 1]);
        if (Tone[k])
            EXPECT_NEAR(static_cast<double>(Level / ToneLevel), 1, 1e-12) << k;  // equal amplitudes
        else
            EXPECT_LT(static_cast<double>(Level / ToneLevel), 1e-12) << k;
    }
}

TEST(SweepStimulus, SettingsOutOfRangeAreRefused) {
    std::string Error;
    TSweepSettings S;
    EXPECT_TRUE(CheckSweepSettings(S, Error));
    S.Density = 6;
    EXPECT_FALSE(CheckSweepSettings(S, Error));
    EXPECT_NE(Error.find("density"), std::string::npos);
    // Back to the defaults, which were accepted above, so that each refusal has one cause only.
    S = {};
    S.From = 5000;
    S.To = 100;
    EXPECT_FALSE(CheckSweepSettings(S, Error));
    S = {};
    // The lower limit has to be at least one bin wide, because a tone below the first bin would
    // not complete a cycle within the period.
    S.From = 0.1;
    EXPECT_FALSE(CheckSweepSettings(S, Error));
    EXPECT_NE(Error.find("one bin"), std::string::npos);
}

TEST(SweepStimulus, PlansAreKeptByRateLimitsAndDensity) {
    // Settings no other test plans.
    TSweepSettings S;
    S.From = 1000;
    S.To = 1500;
    S.Density = 13;
    ASSERT_EQ(FindSweepPlan(S), nullptr);
    const TSweepPlan P = PlanSweep(S);
    const auto Kept = FindSweepPlan(S);
    ASSERT_NE(Kept, nullptr);
    const TSweepPlan Fresh = MakeSweepPlan(S);
    for (const TSweepPlan* Q : {Kept.get(), &Fresh}) {
        EXPECT_EQ(Q->Bins, P.Bins);
        EXPECT_EQ(Q->Phases, P.Phases);
        EXPECT_EQ(Q->CrestFactor, P.CrestFactor);
    }
    // Each setting of the key on its own makes another plan.
    TSweepSettings Others[4] = {S, S, S, S};
    Others[0].Sampling = 44100;
    Others[1].From = 1001;
    Others[2].To = 1499;
    Others[3].Density = 14;
    for (const TSweepSettings& O : Others) EXPECT_EQ(FindSweepPlan(O), nullptr);
    // The last eight asked for are kept: eight more push S out.
    std::vector<TSweepSettings> Later(8, S);
    for (std::size_t i = 0; i < Later.size(); ++i) {
        Later[i].To = 1600 + static_cast<double>(i);
        EXPECT_GT(PlanSweep(Later[i]).Bins.size(), 0u);
    }
    EXPECT_EQ(FindSweepPlan(S), nullptr);
    for (const TSweepSettings& O : Later) EXPECT_NE(FindSweepPlan(O), nullptr) << O.To;
}

TEST(SweepEstimator, RlcNetworkIsExactAtEveryToneAfterTheToneCalibration) {
    // (2 Ω + 1 mH) ∥ 10 µF in series with 10 Ω, read through skewed inputs.
    const TSweepPlan P = Plan();
    const auto Zx = [](long double Hz) {
        const long double w = 2 * Pi * Hz;
        const TZ A = TZ(2, w * 1e-3L), B = TZ(0, -1 / (w * 10e-6L));
        return A * B / (A + B);
    };
    std::mt19937 Random(1);
    for (const bool Swap : {false, true}) {
        TSweepEstimator E(P);
        E.RefResistor = 10;
        E.Swap = Swap;
        const auto Wire = [&](const std::function<TZ(long double)>& Driven,
                              const std::function<TZ(long double)>& Junction, std::size_t Shift) {
            const TDataVector A = Through(P, Driven, Shift), B = Through(P, Junction, Shift);
            return Swap ? std::make_pair(B, A) : std::make_pair(A, B);
        };
        E.Begin(TSweepStage::Bridged);
        const auto [CalL, CalR] = Wire(Left, Right, 777);
        Feed(E, CalL, CalR, 2, 0, Random);
        std::string Error;
        ASSERT_TRUE(E.AcceptCalibration(Error)) << Error;
        EXPECT_NE(E.CalibrationSummary().find("gain 0.9700"), std::string::npos) << E.CalibrationSummary();

        E.Begin(TSweepStage::Measuring);
        const auto [L, R] = Wire(
            Left, [&](long double f) { return Right(f) * 10.0L / (10.0L + Zx(f)); }, 31337);
        Feed(E, L, R, 2, 0, Random);
        const std::vector<TSweepPoint> Points = E.Points();
        ASSERT_EQ(Points.size(), P.Bins.size());
        for (const TSweepPoint& Point : Points) {
            const TZ Want = Zx(Point.Freq), Got(Point.Z.Re, Point.Z.Im);
            EXPECT_LT(static_cast<double>(std::abs(Got - Want) / std::abs(Want)), 1e-9) << Point.Freq;
            EXPECT_LT(static_cast<double>(Point.U / std::abs(Want)), 1e-9);
        }
    }
}

TEST(SweepEstimator, TheDenseCalibrationServesSweepsOfOtherLimitsAndDensities) {
    // Calibrated once on every tone a sweep may have, through skewed inputs
    // with a low-pass on the right one as well, then measuring sweeps of
    // other plans: each tone's ratio between calibrated tones is interpolated.
    const auto Skewed = [](long double Hz) { return Right(Hz) / TZ(1, Hz / (0.95L * 48000)); };
    const auto Zx = [](long double Hz) {
        const long double w = 2 * Pi * Hz;
        return TZ(6.2L, w * 0.5e-3L) + 1.0L / (1.0L / 40.0L + TZ(0, w * 1e-3L) + 1.0L / TZ(0, w * 10.0L));
    };
    std::mt19937 Random(5);
    const TSweepPlan Dense = PlanSweep(SweepCalibrationSettings(48000));
    EXPECT_EQ(Dense.Bins.front(), 1u);
    EXPECT_NEAR(static_cast<double>(Dense.Frequency(Dense.Bins.size() - 1)), 21600, 0.5);
    const struct {
        double Density, From, To;
        bool Swap;
    } Cases[] = {{24, 10, 20000, false}, {12, 3, 15000, true}, {48, 20, 21000, false}, {17, 55, 900, true}};
    for (const auto& Case : Cases) {
        TSweepEstimator Calibration(Dense);
        Calibration.Swap = Case.Swap;
        Calibration.Begin(TSweepStage::Bridged);
        const TDataVector CalL = Through(Dense, Left, 5), CalR = Through(Dense, Skewed, 5);
        Feed(Calibration, Case.Swap ? CalR : CalL, Case.Swap ? CalL : CalR, 1, 0, Random);
        std::string Error;
        ASSERT_TRUE(Calibration.AcceptCalibration(Error)) << Error;

        const TSweepPlan P = Plan(48000, Case.Density, Case.From, Case.To);
        TSweepEstimator E(P);
        // Calibrated with the roles as they are at measuring.
        E.Swap = Case.Swap;
        ASSERT_TRUE(E.UseCalibration(Calibration.CalibrationRatios(), Error)) << Error;
        const TDataVector L = Through(P, Left, 99);
        const TDataVector R = Through(
            P, [&](long double f) { return Skewed(f) * 10.0L / (10.0L + Zx(f)); }, 99);
        Feed(E, Case.Swap ? R : L, Case.Swap ? L : R, 1, 0, Random);
        for (const TSweepPoint& Point : E.Points()) {
            const TZ Want = Zx(Point.Freq), Got(Point.Z.Re, Point.Z.Im);
            // The high-pass's curvature between calibrated tones costs about
            // 1e-6 near 60 Hz, where they lie two bins apart.
            ASSERT_LT(static_cast<double>(std::abs(Got - Want) / std::abs(Want)), 2e-6)
                << Case.Density << " " << Case.From << " at " << Point.Freq;
        }
    }
    // A calibration of a narrower band cannot serve a wider sweep.
    TSweepEstimator Narrow(Plan(48000, 24, 100, 5000));
    TSweepEstimator Wide(Plan());
    std::string Error;
    EXPECT_FALSE(Wide.UseCalibration(Narrow.CalibrationRatios(), Error));
    EXPECT_NE(Error.find("does not reach 10"), std::string::npos) << Error;
    EXPECT_FALSE(Wide.UseCalibration(TToneRatios{}, Error));
    // A table whose frequencies do not rise (a file edited by hand) is refused.
    TToneRatios Twice = Narrow.CalibrationRatios();
    Twice.Freq[1] = Twice.Freq[0];
    EXPECT_FALSE(Narrow.UseCalibration(Twice, Error));
    EXPECT_NE(Error.find("malformed"), std::string::npos) << Error;
}

TEST(SweepEstimator, UncertaintyFollowsThePeriodsScatter) {
    const TSweepPlan P = Plan(48000, 12);
    const auto Zx = [](long double Hz) { return TZ(4.7L, 2 * Pi * Hz * 47e-6L); };
    TSweepEstimator E(P);
    const TDataVector L = Through(
        P, [](long double) { return TZ(1); }, 0);
    const TDataVector R = Through(
        P, [&](long double f) { return 10.0L / (10.0L + Zx(f)); }, 0);
    std::mt19937 Random(3);
    Feed(E, L, R, 1, 1e-5, Random);
    for (const TSweepPoint& Point : E.Points()) EXPECT_TRUE(std::isnan(Point.U));  // one period: unknown
    Feed(E, L, R, 5, 1e-5, Random);
    EXPECT_EQ(E.Periods(), 6u);
    std::size_t Inside = 0;
    const std::vector<TSweepPoint> Points = E.Points();
    for (const TSweepPoint& Point : Points) {
        const long double Error = std::abs(TZ(Point.Z.Re, Point.Z.Im) - Zx(Point.Freq));
        EXPECT_GT(Point.U, 0);
        Inside += Error <= 2 * Point.U;
    }
    // |error| of a complex Gaussian lies within 2 u in 98 % of cases; six
    // periods make u itself scatter.
    EXPECT_GE(Inside, 0.85 * Points.size());
}

TEST(SweepEstimator, BridgedStageWithoutSignalOrWithoutPeriodsFails) {
    const TSweepPlan P = Plan(48000, 12);
    TSweepEstimator E(P);
    std::string Error;
    E.Begin(TSweepStage::Bridged);
    EXPECT_FALSE(E.AcceptCalibration(Error));
    EXPECT_NE(Error.find("no whole period"), std::string::npos);
    const TDataVector L = Through(
        P, [](long double) { return TZ(1); }, 0);
    std::mt19937 Random(1);
    Feed(E, L, TDataVector(L.size(), 0), 1, 0, Random);
    EXPECT_FALSE(E.AcceptCalibration(Error));
    EXPECT_EQ(Error.rfind("no signal at ", 0), 0u) << Error;
    // A clipped period is left out, and a bridged stage of only such fails.
    TDataVector Clipped = L;
    Clipped[100] = 1;
    E.Begin(TSweepStage::Bridged);
    Feed(E, Clipped, L, 2, 0, Random);
    EXPECT_EQ(E.Periods(), 0u);
    EXPECT_EQ(E.SaturatedPeriods(), 2u);
    EXPECT_FALSE(E.AcceptCalibration(Error));
    EXPECT_NE(Error.find("saturated"), std::string::npos) << Error;
}
