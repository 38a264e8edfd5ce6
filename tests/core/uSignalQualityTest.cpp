#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "uDriftedStimulus.h"
#include "uSignalQuality.h"

using namespace drifted;

namespace {

constexpr std::uint32_t Rate = 44100;
constexpr std::size_t Blocks = 6;
constexpr long double NoiseRms = 1 / 32768.0L;

// What the test's bench adds to the stimulus on both inputs.
struct TFlaws {
    double Ppm = 0;
    long double HumDbfs = -400;  // a sine of this level
    long double HumHz = 50;
    long double HarmonicDbc = -400;  // each tone's 2nd and 3rd harmonic, relative to the tone
    std::size_t DropAfter = 0;       // samples lost from the capture after this one (0: none)
    std::size_t Dropped = 0;
};

struct TCase {
    TPrecisePlan Plan = PlanPreciseStimulus(Rate);
    long double Amplitude = 0.8L / (Plan.CrestFactor * std::sqrt(Plan.Bins.size() / 2.0L));
};

long double Level(long double Db) { return std::pow(10.0L, Db / 20); }

// The junction input sees the stimulus through 10 ohm against 10 ohm + 1 mH.
TZ Junction(long double Hz) { return 10.0L / (20.0L + TZ(0, 2 * Pi * Hz * 1e-3L)); }

// Blocks of both inputs: the drifted tones (the left input at the driven
// end), the harmonics of each tone, the hum and the noise.
std::vector<TDataMatrix> Captured(const TCase& C, const TFlaws& F) {
    const std::size_t N = C.Plan.Length;
    const std::size_t Total = Blocks * N + F.Dropped;
    std::mt19937_64 Random(7);
    std::normal_distribution<double> Noise;
    TDataMatrix Stream;
    for (unsigned c = 0; c < 2; ++c) {
        const auto H = [c](long double Hz) { return c == 0 ? TZ(1) : Junction(Hz); };
        std::vector<long double> x = Capture(C.Plan, C.Amplitude, F.Ppm, 0, Total, H);
        const long double Ratio = 1 / (1 + static_cast<long double>(F.Ppm) * 1e-6L);
        for (std::size_t i = 0; i < C.Plan.Bins.size() && F.HarmonicDbc > -300; ++i)
            for (const int h : {2, 3}) {
                const long double A = C.Amplitude * std::abs(H(C.Plan.Frequency(i))) * Level(F.HarmonicDbc);
                const long double W = 2 * Pi * h * C.Plan.Bins[i] * Ratio / N;
                for (std::size_t n = 0; n < Total; ++n) x[n] += A * std::cos(W * n + 0.3L * h + i);
            }
        for (std::size_t n = 0; n < Total; ++n)
            x[n] += Level(F.HumDbfs) * std::sin(2 * Pi * F.HumHz * n / Rate + 1) + NoiseRms * Noise(Random);
        Quantise(x);
        if (F.Dropped > 0) x.erase(x.begin() + F.DropAfter, x.begin() + F.DropAfter + F.Dropped);
        Stream.push_back(std::move(x));
    }
    std::vector<TDataMatrix> Result;
    for (std::size_t b = 0; b < Blocks; ++b) {
        TDataMatrix Block(2);
        for (unsigned c = 0; c < 2; ++c)
            Block[c].assign(Stream[c].begin() + b * N, Stream[c].begin() + (b + 1) * N);
        Result.push_back(std::move(Block));
    }
    return Result;
}

TSignalQuality Measure(const TCase& C, const std::vector<TDataMatrix>& Blocks) {
    TSignalQualityMeter Meter(C.Plan);
    for (const TDataMatrix& Block : Blocks)
        EXPECT_TRUE(Meter.Add(Block, {Spectrum(Block[0]), Spectrum(Block[1])}));
    return Meter.Result();
}

TSignalQuality Measure(const TFlaws& F) {
    const TCase C;
    return Measure(C, Captured(C, F));
}

std::vector<std::string> Keys(const TSignalQuality& Q) {
    std::vector<std::string> Result;
    for (const TQualityWarning& W : Q.Warnings) Result.push_back(W.Key);
    return Result;
}

// The hum guard worked out in Hz: a harmonic of 50 or 60 Hz up to 1 kHz
// and 10 Hz either side.
bool NearHum(long double Hz) {
    for (const long double Family : {50.0L, 60.0L})
        for (long double H = Family; H <= 1000; H += Family)
            if (std::fabs(Hz - H) <= 10) return true;
    return false;
}

}  // namespace

TEST(SignalQuality, CleanCaptureShowsOnlyItsNoise) {
    const TSignalQuality Q = Measure(TFlaws{});
    // White noise of rms s gives (2/N)²·N·s² per bin; the 16-bit rounding
    // adds a step²/12.
    const long double Step = 1 / 32767.5L;
    const double Floor = static_cast<double>(
        10 * std::log10(4 * (NoiseRms * NoiseRms + Step * Step / 12) / (Rate / PreciseBinHz)));
    for (unsigned c = 0; c < 2; ++c) {
        EXPECT_NEAR(Q.NoiseDbfs[c], Floor, 1.0) << c;
        EXPECT_LT(Q.DistortionDbc[c], -100) << c;
        EXPECT_LT(Q.HumDbfs[c], -90) << c;
    }
    ASSERT_TRUE(Q.ClockKnown);
    EXPECT_NEAR(Q.ClockPpm, 0, 0.5);
    EXPECT_FALSE(Q.Dropout);
    EXPECT_FALSE(Q.Clipped);
    EXPECT_TRUE(Q.Warnings.empty());
}

TEST(SignalQuality, HarmonicsShowAtTheDetectionLines) {
    const TCase C;
    TFlaws F;
    F.HarmonicDbc = -70;
    const TSignalQuality Q = Measure(C, Captured(C, F));
    // The truth: every harmonic the test put in that lies off the hum guard,
    // those that share a bin summed as they add, against the tones' power.
    for (unsigned c = 0; c < 2; ++c) {
        std::map<std::size_t, TZ> Lines;
        long double Tones = 0;
        for (std::size_t i = 0; i < C.Plan.Bins.size(); ++i) {
            const long double A = C.Amplitude * std::abs(c == 0 ? TZ(1) : Junction(C.Plan.Frequency(i)));
            Tones += A * A;
            for (const int h : {2, 3}) {
                const std::size_t Bin = FoldBin(static_cast<long long>(h * C.Plan.Bins[i]), C.Plan.Length);
                if (!NearHum(Bin * 10.0L)) Lines[Bin] += A * Level(-70) * std::polar(1.0L, 0.3L * h + i);
            }
        }
        long double Power = 0;
        for (const auto& [Bin, X] : Lines) Power += std::norm(X);
        // The junction's tones are weaker: their harmonics come near the
        // noise of the two thousand lines, which is taken out less exactly.
        EXPECT_NEAR(Q.DistortionDbc[c], 10 * std::log10(static_cast<double>(Power / Tones)),
                    c == 0 ? 0.2 : 1.0)
            << c;
    }
    // Each order on its own lines; a third harmonic on a bin that an order-2
    // product reaches too counts as order 2.
    EXPECT_NEAR(Q.Order2Dbc[0], -70, 1);
    EXPECT_GT(Q.Order3Dbc[0], -76);
    EXPECT_LT(Q.Order3Dbc[0], -70);
    EXPECT_EQ(Keys(Q), std::vector<std::string>{"distortion"});
    EXPECT_EQ(Q.Warnings[0].Text, "the signal distorts: lower the level");
}

TEST(SignalQuality, HumIsReadOnItsFamily) {
    const struct {
        long double Hz;
        long double Dbfs;
        std::uint32_t Family;
    } Cases[] = {{50, -35, 50}, {60, -35, 60}, {50.3L, -50, 50}, {59.7L, -35, 60}};
    for (const auto& Case : Cases) {
        TFlaws F;
        F.HumHz = Case.Hz;
        F.HumDbfs = Case.Dbfs;
        const TSignalQuality Q = Measure(F);
        for (unsigned c = 0; c < 2; ++c)
            EXPECT_NEAR(Q.HumDbfs[c], static_cast<double>(Case.Dbfs), 0.5) << Case.Hz;
        EXPECT_EQ(Q.HumHz, Case.Family) << Case.Hz;
        // Off the nominal mains the hum leaks onto the detection lines near it.
        const std::vector<std::string> Raised = Keys(Q);
        if (Case.Hz == 50 || Case.Hz == 60)
            EXPECT_EQ(Raised, std::vector<std::string>{"hum"}) << Case.Hz;
        else
            EXPECT_NE(std::find(Raised.begin(), Raised.end(), "hum"), Raised.end()) << Case.Hz;
    }
}

TEST(SignalQuality, ClockOffsetComesFromThePhaseProgression) {
    for (const double Ppm : {-150.0, -50.0, 50.0, 150.0}) {
        TFlaws F;
        F.Ppm = Ppm;
        const TSignalQuality Q = Measure(F);
        ASSERT_TRUE(Q.ClockKnown);
        EXPECT_NEAR(Q.ClockPpm, Ppm, 0.1 * std::fabs(Ppm));
        EXPECT_FALSE(Q.Dropout) << Ppm;
        // The drifting tones are taken out before the lines are read: what
        // their leakage leaves on the lines stays far below the warning.
        EXPECT_EQ(Keys(Q), std::vector<std::string>{"clock"}) << Ppm;
        EXPECT_LT(Q.DistortionDbc[0], -85) << Ppm;
    }
    // Below the warning's 20 ppm the offset is measured but not warned of.
    TFlaws F;
    F.Ppm = 10;
    const TSignalQuality Q = Measure(F);
    EXPECT_NEAR(Q.ClockPpm, 10, 1);
    EXPECT_TRUE(Q.Warnings.empty());
}

TEST(SignalQuality, GapsAndClippingAreWarnedOf) {
    const TCase C;
    // Samples lost inside a block, and at a block boundary.
    for (const std::size_t After : {2 * C.Plan.Length + 1000, 3 * C.Plan.Length}) {
        TFlaws F;
        F.DropAfter = After;
        F.Dropped = 3;
        const TSignalQuality Q = Measure(C, Captured(C, F));
        EXPECT_TRUE(Q.Dropout) << After;
        EXPECT_NEAR(Q.ClockPpm, 0, 1) << After;
        const std::vector<std::string> Raised = Keys(Q);
        EXPECT_NE(std::find(Raised.begin(), Raised.end(), "dropout"), Raised.end()) << After;
    }
    // A stretch of silence in one block.
    std::vector<TDataMatrix> B = Captured(C, TFlaws{});
    std::fill(B[4][0].begin() + 100, B[4][0].begin() + 140, 0);
    std::fill(B[4][1].begin() + 100, B[4][1].begin() + 140, 0);
    EXPECT_TRUE(Measure(C, B).Dropout);
    // An input driven past full scale in every block: it clips, and the
    // flattened peaks distort.
    B = Captured(C, TFlaws{});
    for (TDataMatrix& Block : B)
        for (long double& x : Block[0]) x = std::clamp(1.5L * x, -1.0L, 1.0L);
    EXPECT_EQ(Keys(Measure(C, B)), (std::vector<std::string>{"distortion", "clipping"}));
    // A block of another length is not taken.
    TSignalQualityMeter Meter(C.Plan);
    TDataMatrix Short = B[0];
    Short[1].pop_back();
    EXPECT_FALSE(Meter.Add(Short, {Spectrum(B[0][0]), Spectrum(B[0][1])}));
    EXPECT_EQ(Meter.Blocks(), 0u);
}
