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
    std::uint32_t BlockSize = 2048;  // of the blocks FeedDivider makes
    std::optional<TReadingRecord> Last;
    int Outputs = 0;
    bool OnlyFiniteValues = true;
    TImpedanceEstimator Estimator;

    void SetUp() override {
        Estimator.OnReading = [this](const TReadingRecord& Record) {
            for (const TImpedancePoint& P : Record.Points) Check({P.Freq, P.Re, P.Im});
            for (const TFitPoint& P : Record.Fit) Check({P.Freq, P.X});
            Last = Record;
            ++Outputs;
        };
    }
    void TearDown() override { EXPECT_TRUE(OnlyFiniteValues); }

    // Processes Block and tells whether it ended a window.
    bool Feed(TDataMatrix Block) {
        const int before = Outputs;
        EXPECT_EQ(Estimator.ProcessBlock(Block), 0);
        return Outputs > before;
    }
    // Feeds Block over and over until a window ends; false when a second's
    // worth of blocks (and one more) gave no output.
    bool FeedWindow(const TDataMatrix& Block) {
        const std::size_t Bound = Estimator.Sampling / std::max<std::size_t>(Block[0].size(), 1) + 2;
        for (std::size_t i = 0; i < Bound; ++i)
            if (Feed(Block)) return true;
        return false;
    }
    bool FeedDivider(const TImpedanceOf& Zx, const std::vector<TTone>& Tones = BinTones()) {
        return FeedWindow(DividerBlock(BlockSize, Estimator.Sampling, Estimator.RefResistor, Zx, Tones));
    }

    // The fitted L or C in full (the headline carries three digits), and as
    // the fit curve gives it back (X = ωL or −1/(ωC)) at a point.
    long double Fitted() const { return Last ? Last->Value.value_or(0) : 0; }
    long double FittedInductance(std::size_t Point) const {
        return Last->Fit[Point].X / (2 * Pi * Last->Fit[Point].Freq);
    }
    long double FittedCapacitance(std::size_t Point) const {
        return -1 / (2 * Pi * Last->Fit[Point].Freq * Last->Fit[Point].X);
    }
    double BinFrequency(int k) const { return std::ldexp(double(Estimator.Sampling) / BlockSize, k); }

  private:
    void Check(std::initializer_list<double> Values) {
        for (const double v : Values) OnlyFiniteValues = OnlyFiniteValues && std::isfinite(v);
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
        BlockSize = c.BlockSize;
        Estimator.Swap = c.Swap;
        const TImpedanceOf zx = c.Capacitive ? Capacitor(c.Value) : Inductor(c.Value);
        TDataMatrix block = DividerBlock(c.BlockSize, c.Sampling, Estimator.RefResistor, zx, BinTones());
        if (c.Swap) std::swap(block[0], block[1]);
        ASSERT_TRUE(FeedWindow(block));

        EXPECT_EQ(Last->Result, c.Caption);
        EXPECT_EQ(Last->Model, c.Capacitive ? 'C' : 'L');
        EXPECT_LT(Relative(Fitted(), c.Value), 1e-9L);
        // Bin 0 shows nothing; the bins that carry enough weight give a point and
        // a fit point each.
        ASSERT_GE(Last->Points.size(), 3u);
        EXPECT_NE(Last->Points.front().Freq, BinFrequency(0));
        ASSERT_EQ(Last->Fit.size(), Last->Points.size());
        for (std::size_t p = 0; p < Last->Points.size(); ++p) {
            const long double reactance = zx(2 * Pi * Last->Points[p].Freq).imag();
            EXPECT_LT(std::fabs(Last->Points[p].Re / reactance), 1e-9L);
            EXPECT_LT(Relative(Last->Points[p].Im, reactance), 1e-9L);
            EXPECT_EQ(Last->Fit[p].Freq, Last->Points[p].Freq);
            EXPECT_LT(Relative(Last->Fit[p].X, reactance), 1e-9L);
            const long double fitted = c.Capacitive ? FittedCapacitance(p) : FittedInductance(p);
            EXPECT_LT(Relative(fitted, c.Value), 1e-9L);
        }
    }
}

TEST_F(ImpedanceEstimatorTest, ComponentEqualToTheResistorGivesPointsAtR) {
    ASSERT_TRUE(FeedDivider(Resistor(10)));
    ASSERT_EQ(Last->Points.size(), 9u);
    for (const auto& p : Last->Points) {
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
        BlockSize = c.BlockSize;
        std::vector<TTone> tones;
        for (int k = 0; k < c.FirstTonedBin; ++k) tones.push_back({c.BlockSize / 2 - (std::size_t{1} << k)});
        for (int k = c.FirstTonedBin; k < 10; ++k) tones.push_back({std::size_t{1} << k});
        ASSERT_TRUE(FeedDivider(Capacitor(4.7e-6L), tones));
        EXPECT_EQ(Last->Result, "Cx= 4.7 \u00B5F");
        ASSERT_FALSE(Last->Points.empty());
        EXPECT_GE(Last->Points.front().Freq, BinFrequency(c.FirstTonedBin));
        ASSERT_EQ(Last->Fit.size(), Last->Points.size());
        for (std::size_t p = 0; p < Last->Fit.size(); ++p)
            EXPECT_LT(Relative(FittedCapacitance(p), 4.7e-6L), 1e-9L);
    }
}

TEST_F(ImpedanceEstimatorTest, ParallelResonanceShowsNoResult) {
    // Inductive below about 1.6 kHz, capacitive above: both fits come out negative.
    const long double L = 1e-3L, C = 10e-6L;
    ASSERT_TRUE(
        FeedDivider([=](long double omega) { return TPhasor(0, omega * L / (1 - omega * omega * L * C)); }));
    EXPECT_EQ(Last->Result, "Lx, Cx= ?");
    EXPECT_FALSE(Last->Model);
    EXPECT_FALSE(Last->Points.empty());
    EXPECT_TRUE(Last->Fit.empty());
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
        ASSERT_TRUE(FeedDivider(Resistor(10), tones));
        std::vector<int> shown;
        for (const auto& p : Last->Points)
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
    ASSERT_FALSE(Last->Fit.empty());
    for (const auto& p : Last->Points) EXPECT_NE(p.Freq, BinFrequency(3));
    for (const auto& p : Last->Fit) EXPECT_NE(p.Freq, BinFrequency(3));
    const long double deviation = Relative(FittedInductance(0), L0);
    EXPECT_GT(deviation, 1e-9L);
    EXPECT_LT(deviation, 1e-4L);
}

TEST_F(ImpedanceEstimatorTest, BinsWithoutSignalGetNoPointAndStayOutOfTheFit) {
    ASSERT_TRUE(FeedDivider(Inductor(2.2e-3L), {{4}, {32}, {128}}));
    EXPECT_EQ(Last->Result, "Lx= 2.2 mH");
    ASSERT_EQ(Last->Points.size(), 3u);
    ASSERT_EQ(Last->Fit.size(), 3u);
    EXPECT_EQ(Last->Points[0].Freq, BinFrequency(2));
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
        ASSERT_TRUE(FeedWindow(block));
        EXPECT_EQ(Last->Result, "Lx, Cx= ?");
        EXPECT_TRUE(Last->Points.empty());
        EXPECT_TRUE(Last->Fit.empty());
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
    for (const auto& block : blocks) EXPECT_FALSE(FeedWindow(block));
    EXPECT_EQ(Outputs, 0);
}

TEST_F(ImpedanceEstimatorTest, NoReceiverDiscardsTheOutput) {
    Estimator.OnReading = nullptr;
    EXPECT_FALSE(FeedDivider(Inductor(1e-3L)));
    EXPECT_EQ(Estimator.OutputCount(), 1u);
}

// A window closes after as many whole blocks as make a second at the rate:
// block count per rate and length.
TEST_F(ImpedanceEstimatorTest, AWindowIsTheWholeBlocksOfOneSecond) {
    const struct {
        std::uint32_t Sampling, BlockSize;
        int Blocks;
    } cases[] = {
        {44100, 2048, 22}, {48000, 2048, 24}, {96000, 4096, 24}, {192000, 8192, 24}, {8000, 2048, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sampling);
        Estimator.Sampling = c.Sampling;
        BlockSize = c.BlockSize;
        const TDataMatrix block = DividerBlock(c.BlockSize, c.Sampling, 10, Inductor(1.5e-3L), BinTones());
        for (int i = 1; i < c.Blocks; ++i) ASSERT_FALSE(Feed(block)) << i;
        ASSERT_TRUE(Feed(block));
        EXPECT_EQ(Last->Result, "Lx= 1.5 mH");
        EXPECT_LT(Relative(Fitted(), 1.5e-3L), 1e-9L);
    }
}

// No clock bounds a window: at 2048 Hz in blocks of 2048 samples every
// block is a window of one second, and the readings go on past a day of
// audio, each stamped with its own end.
TEST_F(ImpedanceEstimatorTest, WindowsGoOnPastADayOfAudio) {
    Estimator.Sampling = 2048;
    const TDataMatrix block = DividerBlock(2048, 2048, 10, Inductor(1.5e-3L), BinTones());
    constexpr int Seconds = 86400 + 2;
    for (int i = 1; i <= Seconds; ++i) {
        TDataMatrix Copy = block;
        Estimator.ProcessBlock(Copy);
        if (Outputs != i) FAIL() << "no reading at " << i << " s";
    }
    EXPECT_EQ(Last->Time, double(Seconds));
    EXPECT_EQ(Last->Result, "Lx= 1.5 mH");
}

// The frequencies and the bins read are those of the block: a window of
// 4096 or 8192 samples after one of 2048 reads the ideal part, and a block
// of another length than the window's begins a new window.
TEST_F(ImpedanceEstimatorTest, TheBlockLengthComesFromTheBlock) {
    Estimator.Sampling = 96000;
    // Length -> the first bin with a tone of its own.
    const std::pair<std::uint32_t, int> Lengths[] = {{2048, 1}, {4096, 2}, {8192, 3}, {2048, 1}};
    for (const auto& [Length, FirstBin] : Lengths) {
        SCOPED_TRACE(Length);
        BlockSize = Length;
        ASSERT_TRUE(FeedDivider(Inductor(1.5e-3L)));
        EXPECT_EQ(Last->Result, "Lx= 1.5 mH");
        EXPECT_LT(Relative(Fitted(), 1.5e-3L), 1e-9L);
        EXPECT_EQ(Estimator.BlockLength(), Length);
        EXPECT_EQ(Last->Points.front().Freq, BinFrequency(FirstBin));
    }
    // Half a second of 2048-sample blocks of a capacitor, then 4096-sample
    // blocks of an inductor: the window holds the inductor alone.
    const TDataMatrix shortBlock = DividerBlock(2048, 96000, 10, Capacitor(1e-6L), BinTones());
    for (int i = 0; i < 23; ++i) ASSERT_FALSE(Feed(shortBlock));
    BlockSize = 4096;
    ASSERT_TRUE(FeedDivider(Inductor(2.2e-3L)));
    EXPECT_EQ(Last->Result, "Lx= 2.2 mH");
}

// Each output averages every block since the previous one, the triggering
// block included, and starts a new window. Blocks with a silent junction
// channel add no weight.
TEST_F(ImpedanceEstimatorTest, OutputsOnceASecondFromAllBlocksOfTheWindow) {
    const auto silentB = [] {
        TDataMatrix block = DividerBlock(2048, 44100, 10, Inductor(1e-3L), BinTones());
        std::fill(block[1].begin(), block[1].end(), 0);
        return block;
    };
    const TDataMatrix inductor = DividerBlock(2048, 44100, 10, Inductor(1e-3L), BinTones());
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(Feed(inductor));
    for (int i = 0; i < 11; ++i) EXPECT_FALSE(Feed(silentB()));
    EXPECT_TRUE(Feed(silentB()));  // the 22nd block
    EXPECT_EQ(Last->Result, "Lx= 1 mH");
    EXPECT_NEAR(Last->Time, 22 * 2048 / 44100.0, 1e-12);
    for (int i = 0; i < 21; ++i) EXPECT_FALSE(Feed(silentB()));
    EXPECT_TRUE(FeedDivider(Capacitor(2.2e-6L)));
    EXPECT_EQ(Last->Result, "Cx= 2.2 \u00B5F");  // nothing left of the earlier window
    EXPECT_LT(Relative(FittedCapacitance(0), 2.2e-6L), 1e-9L);
    EXPECT_NEAR(Last->Time, 44 * 2048 / 44100.0, 1e-12);
}

TEST_F(ImpedanceEstimatorTest, ResetStartsANewWindow) {
    const TDataMatrix inductor = DividerBlock(2048, 44100, 10, Inductor(1e-3L), BinTones());
    const TDataMatrix capacitor = DividerBlock(2048, 44100, 10, Capacitor(1e-6L), BinTones());
    for (int i = 0; i < 15; ++i) EXPECT_FALSE(Feed(inductor));
    Estimator.Reset();
    for (int i = 0; i < 15; ++i) EXPECT_FALSE(Feed(capacitor));
    Estimator.Reset();
    const TDataMatrix part = DividerBlock(2048, 44100, 10, Capacitor(4.7e-6L), BinTones());
    for (int i = 1; i < 22; ++i) EXPECT_FALSE(Feed(part));
    EXPECT_TRUE(Feed(part));
    EXPECT_EQ(Last->Result, "Cx= 4.7 \u00B5F");
    EXPECT_LT(Relative(FittedCapacitance(0), 4.7e-6L), 1e-9L);
}

}  // namespace
