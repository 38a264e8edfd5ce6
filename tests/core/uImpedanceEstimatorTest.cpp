#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "uImpedanceEstimator.h"

namespace {

using TPhasor = std::complex<long double>;
constexpr long double Pi = std::numbers::pi_v<long double>;
constexpr double MillisecondsPerDay = 86400000.0;

class TRecordingView : public TImpedanceView {
  public:
    struct TPoint {
        double Freq, Re, Im;
    };
    struct TFitPoint {
        double Freq, X;
    };

    std::vector<TPoint> Points;
    std::vector<TFitPoint> FitPoints;
    std::string Caption, FitTitle;
    int Outputs = 0;
    bool OnlyFiniteValues = true;

    void ClearCurves() override {
        Points.clear();
        FitPoints.clear();
    }
    void AddImpedancePoint(double Freq, double Re, double Im) override {
        Check({Freq, Re, Im});
        Points.push_back({Freq, Re, Im});
    }
    void SetFitResult(const std::string& Caption_, const std::string& FitTitle_) override {
        Caption = Caption_;
        FitTitle = FitTitle_;
        ++Outputs;
    }
    void AddFitPoint(double Freq, double X) override {
        Check({Freq, X});
        FitPoints.push_back({Freq, X});
    }

  private:
    void Check(std::initializer_list<double> Values) {
        for (const double v : Values) OnlyFiniteValues = OnlyFiniteValues && std::isfinite(v);
    }
};

// One tone of the stimulus: Cycles per block, amplitude 0.09 unless given.
struct TTone {
    std::size_t Cycles;
    long double Amplitude = 0.09L;
};

std::vector<TTone> BinTones() {
    std::vector<TTone> tones;
    for (std::size_t k = 0; k < 10; ++k) tones.push_back({std::size_t{1} << k});
    return tones;
}

using TImpedanceOf = std::function<TPhasor(long double Omega)>;

// The periodic steady state of the measuring circuit: channel 0 at the driven
// end, channel 1 at the junction of Zx and R, each tone multiplied there by
// R/(R + Zx(ω)) (phasor convention x(t) = Re(A·e^{jωt})).
TDataMatrix DividerBlock(std::size_t N, std::uint32_t Sampling, long double R, const TImpedanceOf& Zx,
                         const std::vector<TTone>& Tones) {
    TDataMatrix block(2, TDataVector(N, 0));
    for (std::size_t t = 0; t < Tones.size(); ++t) {
        const long double omega = 2 * Pi * Tones[t].Cycles * Sampling / N;
        const TPhasor driven = std::polar(Tones[t].Amplitude, 0.7L * t);
        const TPhasor junction = driven * R / (R + Zx(omega));
        for (std::size_t n = 0; n < N; ++n) {
            const TPhasor rotation = std::polar(1.0L, 2 * Pi * ((Tones[t].Cycles * n) % N) / N);
            block[0][n] += (driven * rotation).real();
            block[1][n] += (junction * rotation).real();
        }
    }
    return block;
}

TImpedanceOf Inductor(long double L) {
    return [L](long double omega) { return TPhasor(0, omega * L); };
}
TImpedanceOf Capacitor(long double C) {
    return [C](long double omega) { return TPhasor(0, -1 / (omega * C)); };
}
TImpedanceOf Resistor(long double R) {
    return [R](long double) { return TPhasor(R, 0); };
}

class ImpedanceEstimatorTest : public testing::Test {
  protected:
    double Now = 0.5;  // noon
    TRecordingView View;
    TImpedanceEstimator Estimator{[this] { return Now; }};

    void SetUp() override { Estimator.View = &View; }
    void TearDown() override { EXPECT_TRUE(View.OnlyFiniteValues); }

    void Advance(double Milliseconds) { Now += Milliseconds / MillisecondsPerDay; }

    // Processes Block and tells whether it produced an output.
    bool Feed(TDataMatrix Block) {
        const int before = View.Outputs;
        EXPECT_EQ(Estimator.ProcessBlock(Block), 0);
        return View.Outputs > before;
    }
    bool FeedDivider(const TImpedanceOf& Zx, const std::vector<TTone>& Tones = BinTones()) {
        return Feed(DividerBlock(Estimator.BlockSize, Estimator.Sampling, Estimator.RefResistor, Zx, Tones));
    }

    // The fitted L or C, read back from the fit curve (X = ωL or −1/(ωC)) at
    // full precision rather than from the 3-digit caption.
    long double FittedInductance(std::size_t Point) const {
        return View.FitPoints[Point].X / (2 * Pi * View.FitPoints[Point].Freq);
    }
    long double FittedCapacitance(std::size_t Point) const {
        return -1 / (2 * Pi * View.FitPoints[Point].Freq * View.FitPoints[Point].X);
    }
    double BinFrequency(int k) const {
        return std::ldexp(double(Estimator.Sampling) / Estimator.BlockSize, k);
    }
};

long double Relative(long double Actual, long double Expected) { return std::fabs(Actual / Expected - 1); }

struct TIdealCase {
    std::uint32_t Sampling, BlockSize;
    bool Capacitive;
    long double Value;
    bool Swap;
    const char* Caption;
};

TEST_F(ImpedanceEstimatorTest, RecoversIdealInductorsAndCapacitorsFromExactBinTones) {
    const TIdealCase cases[] = {
        {44100, 2048, false, 1.5e-3L, false, "Lx= 1.5 mH"},
        {96000, 4096, false, 220e-6L, true, "Lx= 220 \u00B5H"},
        {44100, 2048, true, 4.7e-6L, false, "Cx= 4.7 \u00B5F"},
        {192000, 8192, true, 100e-9L, true, "Cx= 100 nF"},
        {48000, 2048, true, 470e-6L, false, "Cx= 470 \u00B5F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption);
        Estimator.Sampling = c.Sampling;
        Estimator.BlockSize = c.BlockSize;
        Estimator.Swap = c.Swap;
        const TImpedanceOf zx = c.Capacitive ? Capacitor(c.Value) : Inductor(c.Value);
        TDataMatrix block = DividerBlock(c.BlockSize, c.Sampling, Estimator.RefResistor, zx, BinTones());
        if (c.Swap) std::swap(block[0], block[1]);
        Advance(1000);
        ASSERT_TRUE(Feed(block));

        EXPECT_EQ(View.Caption, c.Caption);
        EXPECT_EQ(View.FitTitle, c.Capacitive ? "Cx" : "Lx");
        // Bin 0 shows nothing; the bins that carry enough weight give a point and
        // a fit point each.
        ASSERT_GE(View.Points.size(), 3u);
        EXPECT_NE(View.Points.front().Freq, BinFrequency(0));
        ASSERT_EQ(View.FitPoints.size(), View.Points.size());
        for (std::size_t p = 0; p < View.Points.size(); ++p) {
            const long double reactance = zx(2 * Pi * View.Points[p].Freq).imag();
            EXPECT_LT(std::fabs(View.Points[p].Re / reactance), 1e-9L);
            EXPECT_LT(Relative(View.Points[p].Im, reactance), 1e-9L);
            EXPECT_EQ(View.FitPoints[p].Freq, View.Points[p].Freq);
            EXPECT_LT(Relative(View.FitPoints[p].X, reactance), 1e-9L);
            const long double fitted = c.Capacitive ? FittedCapacitance(p) : FittedInductance(p);
            EXPECT_LT(Relative(fitted, c.Value), 1e-9L);
        }
    }
}

TEST_F(ImpedanceEstimatorTest, ComponentEqualToTheResistorGivesPointsAtR) {
    ASSERT_TRUE(FeedDivider(Resistor(10)));
    ASSERT_EQ(View.Points.size(), 9u);
    for (const auto& p : View.Points) {
        EXPECT_LT(std::fabs(p.Re - 10), 1e-15);
        EXPECT_LT(std::fabs(p.Im), 1e-15);
    }
}

// The top tone of the measurement stimulus folds to N/2 − N/2048 cycles per
// block, into transform point N/2048; the points below it hold only its
// leakage, content near N/2 cycles per block. Labelled with their own
// frequencies such bins would ruin a capacitance fit: they must show nowhere
// and leave the fit alone. Here every bin below the first tone carries a
// folded tone of that kind.
TEST_F(ImpedanceEstimatorTest, BinsHoldingOnlyFoldedTonesStayOutOfPointsAndFit) {
    const struct {
        std::uint32_t Sampling, BlockSize;
        int FirstTonedBin;
    } cases[] = {{44100, 2048, 1}, {96000, 4096, 2}, {192000, 8192, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.BlockSize);
        Estimator.Sampling = c.Sampling;
        Estimator.BlockSize = c.BlockSize;
        std::vector<TTone> tones;
        for (int k = 0; k < c.FirstTonedBin; ++k) tones.push_back({c.BlockSize / 2 - (std::size_t{1} << k)});
        for (int k = c.FirstTonedBin; k < 10; ++k) tones.push_back({std::size_t{1} << k});
        Advance(1000);
        ASSERT_TRUE(FeedDivider(Capacitor(4.7e-6L), tones));
        EXPECT_EQ(View.Caption, "Cx= 4.7 \u00B5F");
        ASSERT_FALSE(View.Points.empty());
        EXPECT_GE(View.Points.front().Freq, BinFrequency(c.FirstTonedBin));
        ASSERT_EQ(View.FitPoints.size(), View.Points.size());
        for (std::size_t p = 0; p < View.FitPoints.size(); ++p)
            EXPECT_LT(Relative(FittedCapacitance(p), 4.7e-6L), 1e-9L);
    }
}

TEST_F(ImpedanceEstimatorTest, ParallelResonanceShowsNoResult) {
    // Inductive below about 1.6 kHz, capacitive above: both fits come out negative.
    const long double L = 1e-3L, C = 10e-6L;
    ASSERT_TRUE(
        FeedDivider([=](long double omega) { return TPhasor(0, omega * L / (1 - omega * omega * L * C)); }));
    EXPECT_EQ(View.Caption, "Lx, Cx= ?");
    EXPECT_EQ(View.FitTitle, " ");
    EXPECT_FALSE(View.Points.empty());
    EXPECT_TRUE(View.FitPoints.empty());
}

struct TWeightCase {
    const char* Name;
    std::size_t Bin;
    long double WeightScale;  // the bin's weight relative to the others
    std::vector<int> ShownBins;
};

// A point needs more than 1/50 of the mean weight over all ten bins; bin 0
// counts in that mean although it is never shown. With ten bins of weight 1
// but bin k of weight x the threshold is x > 9/499 ≈ 0.01804. With Zx = R the
// weight is |U|²/16, and the packed transform holds a tone of m cycles per
// block with the gain (N/2)·|cos(π/4 − πm/N)|, which the amplitudes undo.
TEST_F(ImpedanceEstimatorTest, PointsNeedMoreThanAFiftiethOfTheMeanWeight) {
    const TWeightCase cases[] = {
        {"just below", 3, 0.0175L, {1, 2, 4, 5, 6, 7, 8, 9}},
        {"just above", 3, 0.0185L, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"heavy bin 0 hides all", 0, 600, {}},
        {"bin 0 below the limit", 0, 400, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TTone> tones = BinTones();
        for (auto& tone : tones) tone.Amplitude /= std::fabs(std::cos(Pi / 4 - Pi * tone.Cycles / 2048));
        tones[c.Bin].Amplitude *= std::sqrt(c.WeightScale);
        Advance(1000);
        ASSERT_TRUE(FeedDivider(Resistor(10), tones));
        std::vector<int> shown;
        for (const auto& p : View.Points)
            shown.push_back(int(std::lround(std::log2(p.Freq / BinFrequency(0)))));
        EXPECT_EQ(shown, c.ShownBins);
    }
}

TEST_F(ImpedanceEstimatorTest, LightBinGetsNoPointButStillEntersTheFit) {
    const long double L0 = 1e-3L;
    const long double bin3Omega = 2 * Pi * BinFrequency(3);
    std::vector<TTone> tones = BinTones();
    tones[3].Amplitude *= 1e-3L;
    // Bin 3 sees ten times the inductance of the others.
    ASSERT_TRUE(FeedDivider(
        [=](long double omega) {
            return TPhasor(0, omega * L0 * (std::fabs(omega - bin3Omega) < 1 ? 10 : 1));
        },
        tones));
    ASSERT_FALSE(View.FitPoints.empty());
    for (const auto& p : View.Points) EXPECT_NE(p.Freq, BinFrequency(3));
    for (const auto& p : View.FitPoints) EXPECT_NE(p.Freq, BinFrequency(3));
    const long double deviation = Relative(FittedInductance(0), L0);
    EXPECT_GT(deviation, 1e-9L);
    EXPECT_LT(deviation, 1e-4L);
}

TEST_F(ImpedanceEstimatorTest, BinsWithoutSignalGetNoPointAndStayOutOfTheFit) {
    ASSERT_TRUE(FeedDivider(Inductor(2.2e-3L), {{4}, {32}, {128}}));
    EXPECT_EQ(View.Caption, "Lx= 2.2 mH");
    ASSERT_EQ(View.Points.size(), 3u);
    ASSERT_EQ(View.FitPoints.size(), 3u);
    EXPECT_EQ(View.Points[0].Freq, BinFrequency(2));
    for (std::size_t p = 0; p < 3; ++p) EXPECT_LT(Relative(FittedInductance(p), 2.2e-3L), 1e-9L);
}

TEST_F(ImpedanceEstimatorTest, UnusableInputShowsNoResultAndOnlyFiniteValues) {
    constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();
    constexpr long double inf = std::numeric_limits<long double>::infinity();
    struct TCase {
        const char* Name;
        long double RefResistor;
        std::function<void(TDataMatrix&)> Spoil;
    };
    const TCase cases[] = {
        {"silent channel B", 10, [](TDataMatrix& b) { std::fill(b[1].begin(), b[1].end(), 0); }},
        {"silent channel A", 10, [](TDataMatrix& b) { std::fill(b[0].begin(), b[0].end(), 0); }},
        {"both silent", 10, [](TDataMatrix& b) { b.assign(2, TDataVector(b[0].size(), 0)); }},
        {"shorted component (A = B)", 10, [](TDataMatrix& b) { b[1] = b[0]; }},
        {"NaN sample", 10, [](TDataMatrix& b) { b[0][100] = nan; }},
        {"resistor 0", 0, {}},
        {"negative resistor", -10, {}},
        {"NaN resistor", nan, {}},
        {"infinite resistor", inf, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDataMatrix block = DividerBlock(2048, 44100, 10, Inductor(1e-3L), BinTones());
        if (c.Spoil) c.Spoil(block);
        Estimator.RefResistor = c.RefResistor;
        Advance(1000);
        ASSERT_TRUE(Feed(block));
        EXPECT_EQ(View.Caption, "Lx, Cx= ?");
        EXPECT_TRUE(View.Points.empty());
        EXPECT_TRUE(View.FitPoints.empty());
    }
}

TEST_F(ImpedanceEstimatorTest, BlockOfAnotherShapeIsIgnored) {
    const TDataMatrix good = DividerBlock(2048, 44100, 10, Inductor(1e-3L), BinTones());
    const TDataMatrix blocks[] = {
        {good[0]},
        {good[0], TDataVector(good[0].begin(), good[0].begin() + 1024)},
        {TDataVector(1024, 0.5L), TDataVector(1024, 0.25L)},
        {TDataVector(3000, 0.5L), TDataVector(3000, 0.25L)},
    };
    for (const auto& block : blocks) EXPECT_FALSE(Feed(block));
    EXPECT_EQ(View.Outputs, 0);
}

TEST_F(ImpedanceEstimatorTest, NoViewDiscardsTheOutput) {
    Estimator.View = nullptr;
    EXPECT_FALSE(FeedDivider(Inductor(1e-3L)));
}

// Each output averages every block since the previous one, the triggering
// block included, and starts a new window.
TEST_F(ImpedanceEstimatorTest, OutputsOnceASecondFromAllBlocksOfTheWindow) {
    const auto silentB = [this] {
        TDataMatrix block = DividerBlock(2048, 44100, 10, Inductor(1e-3L), BinTones());
        std::fill(block[1].begin(), block[1].end(), 0);
        return block;
    };
    EXPECT_TRUE(FeedDivider(Inductor(3.3e-3L)));  // the first block after start-up
    Advance(500);
    EXPECT_FALSE(FeedDivider(Inductor(1e-3L)));
    Advance(499);
    EXPECT_FALSE(Feed(silentB()));
    Advance(1);
    EXPECT_TRUE(Feed(silentB()));
    EXPECT_EQ(View.Caption, "Lx= 1 mH");  // from the block 1000 ms earlier
    Advance(600);
    EXPECT_FALSE(Feed(silentB()));
    Advance(400);
    EXPECT_TRUE(FeedDivider(Capacitor(2.2e-6L)));
    EXPECT_EQ(View.Caption, "Cx= 2.2 \u00B5F");  // nothing left of the earlier window
    EXPECT_LT(Relative(FittedCapacitance(0), 2.2e-6L), 1e-9L);
}

TEST_F(ImpedanceEstimatorTest, ResetStartsANewWindowButKeepsItsTiming) {
    EXPECT_TRUE(FeedDivider(Inductor(1e-3L)));
    Advance(300);
    EXPECT_FALSE(FeedDivider(Inductor(1e-3L)));
    Estimator.Reset();
    Advance(300);
    EXPECT_FALSE(FeedDivider(Capacitor(1e-6L)));
    Estimator.Reset();
    Advance(600);
    EXPECT_TRUE(FeedDivider(Capacitor(4.7e-6L)));
    EXPECT_EQ(View.Caption, "Cx= 4.7 \u00B5F");
    EXPECT_LT(Relative(FittedCapacitance(0), 4.7e-6L), 1e-9L);
}

TEST_F(ImpedanceEstimatorTest, WindowAcrossMidnight) {
    Now = 0.5 / 86400;  // 00:00:00.500: within a second of the initial "last output" at midnight
    EXPECT_FALSE(FeedDivider(Inductor(1e-3L)));
    Now = 1 - 0.5 / 86400;  // 23:59:59.500
    EXPECT_TRUE(FeedDivider(Inductor(1e-3L)));
    Now = 0.7 / 86400;  // 00:00:00.700, 1.2 s later
    EXPECT_TRUE(FeedDivider(Inductor(1e-3L)));
    // A clock that keeps counting days: one day and 0.5 s later is 0.5 s.
    Now += 1 + 0.5 / 86400;
    EXPECT_FALSE(FeedDivider(Inductor(1e-3L)));
    Advance(500);
    EXPECT_TRUE(FeedDivider(Inductor(1e-3L)));
}

}  // namespace
