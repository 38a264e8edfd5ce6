/*
 * Feeds computed impedance windows into a step run and checks both the compensation it fills and
 * the lines it reports. Start opens a step, AddWindow collects windows until a second is full, and
 * only then does the result reach the compensation. The second test turns a compensation into a
 * record and back, and expects both to correct a reading alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "uCompensationStepRun.h"
#include "uStoredCompensation.h"

namespace {

struct TLine {
    std::string Text;
    bool Ok;
};

// Bins at 1 kHz and 10 kHz holding Z(f).
template <typename F>
std::vector<TBinImpedance> Window(F&& Z) {
    std::vector<TBinImpedance> W;
    for (long double f : {1000.0L, 10000.0L}) W.push_back({f, Z(f), true});
    return W;
}

constexpr long double TwoPi = 2 * std::numbers::pi_v<long double>;

TEST(CompensationStepRun, EachStepSaysWhatToConnectAveragesASecondAndReports) {
    TFixtureCompensation C;
    std::vector<TLine> Log;
    // Run writes its results into C and its lines into Log through a reference, so both are
    // declared before it and outlive it.
    TCompensationStepRun Run(C, [&Log](const std::string& Text, bool Ok) { Log.push_back({Text, Ok}); });

    ASSERT_TRUE(Run.Start(TCompensationStep::Short));
    EXPECT_EQ(Log.back().Text, "Short: short the clips together.");
    // 41 mΩ + 26.3 nH, and the same ± 1 mΩ in the two halves of the second.
    const auto Leads = [](long double dR) {
        // The two halves read 42 mΩ and 40 mΩ, so only their average gives the 41 mΩ expected
        // below.
        return Window([dR](long double f) { return TComplex{0.041L + dR, TwoPi * f * 26.3e-9L}; });
    };
    // False means that the step still waits for windows. Half a second is not enough, and the
    // compensation stays untouched until then.
    EXPECT_FALSE(Run.AddWindow(Leads(0.001L), 0.5L));
    EXPECT_FALSE(C.Has(TCompensationStep::Short));
    EXPECT_TRUE(Run.AddWindow(Leads(-0.001L), 0.5L));
    EXPECT_FALSE(Run.Running());
    ASSERT_TRUE(C.Has(TCompensationStep::Short));
    EXPECT_NEAR(static_cast<double>(C.Measured(TCompensationStep::Short)[0].Z.Re), 0.041, 1e-15);
    EXPECT_EQ(Log.back().Text, "Short: 41 m\u03A9 + 26.3 nH.");
    EXPECT_TRUE(Log.back().Ok);

    ASSERT_TRUE(Run.Start(TCompensationStep::Open));
    EXPECT_EQ(Log.back().Text, "Open: leave the clips open, with no part between them.");
    const auto Stray = Window([](long double f) {
        // 31.2 pF || 2.1 MΩ behind the leads.
        const long double G = 1 / 2.1e6L, B = TwoPi * f * 31.2e-12L;
        return TComplex{0.041L + G / (G * G + B * B), TwoPi * f * 26.3e-9L - B / (G * G + B * B)};
    });
    EXPECT_TRUE(Run.AddWindow(Stray, 1.2L));
    EXPECT_EQ(Log.back().Text, "Open: 31.2 pF, 2.1 M\u03A9 at 1 kHz.");

    // The load step needs the resistor's value: without it Start refuses, reports a line that is
    // not Ok and leaves no step running.
    EXPECT_FALSE(Run.Start(TCompensationStep::Load));
    EXPECT_FALSE(Log.back().Ok);
    EXPECT_FALSE(Run.Running());
    ASSERT_TRUE(Run.Start(TCompensationStep::Load, 10));
    EXPECT_EQ(Log.back().Text, "Load: connect the 10 \u03A9 load resistor between the clips.");
    EXPECT_TRUE(Run.AddWindow(Window([](long double) { return TComplex{10.05L, 0}; }), 1));
    EXPECT_TRUE(Log.back().Text.starts_with("Load: 10 \u03A9, scale ")) << Log.back().Text;

    // A step without a usable bin leaves the compensation as it was.
    const auto Before = C.Measured(TCompensationStep::Open);
    ASSERT_TRUE(Run.Start(TCompensationStep::Open));
    auto Dead = Stray;
    for (auto& B : Dead) B.Usable = false;
    // True says that the step has ended, not that it succeeded; the Ok flag of the line tells the
    // two apart.
    EXPECT_TRUE(Run.AddWindow(Dead, 1));
    EXPECT_EQ(Log.back().Text, "Open: no usable signal; the step is left as it was.");
    EXPECT_FALSE(Log.back().Ok);
    EXPECT_EQ(C.Measured(TCompensationStep::Open).size(), Before.size());
    EXPECT_EQ(C.Measured(TCompensationStep::Open)[0].Z.Re, Before[0].Z.Re);

    // Cancelled: later windows change nothing.
    ASSERT_TRUE(Run.Start(TCompensationStep::Short));
    Run.Cancel();
    // These windows would give 1.041 Ω over more than a second, so a step still running would have
    // overwritten the short.
    EXPECT_FALSE(Run.AddWindow(Leads(1), 5));
    EXPECT_NEAR(static_cast<double>(C.Measured(TCompensationStep::Short)[0].Z.Re), 0.041, 1e-15);
}

TEST(StoredCompensation, RoundTripWithTheInputImpedanceReadAgain) {
    TFixtureCompensation C;
    C.SetRefResistor(1000);
    C.SetOpen(Window([](long double f) { return TComplex{1e9L, -1 / (TwoPi * f * 30e-12L)}; }));
    C.SetShort(Window([](long double f) { return TComplex{0.04L, TwoPi * f * 25e-9L}; }));
    std::string Error;
    auto Input = ParseInputImpedance("10kohm||100pF", Error);
    ASSERT_TRUE(Input) << Error;
    // 10 kΩ || 100 pF at 10 kHz: Z = R/(1 + jωRC).
    const TComplex Z = Input->Z(10000);
    // ωRC is about 0.0628, which gives roughly 9960.7 - j625.8 Ω.
    const long double W = TwoPi * 10000 * 10e3L * 100e-12L;
    EXPECT_NEAR(static_cast<double>(Z.Re), static_cast<double>(10e3L / (1 + W * W)), 1e-9);
    EXPECT_NEAR(static_cast<double>(Z.Im), static_cast<double>(-10e3L * W / (1 + W * W)), 1e-9);
    C.SetInputImpedance(std::move(*Input));

    const TStoredCompensation Stored = StoreCompensation(C);
    // The record holds the text only; the function of frequency is made again from it on
    // restoring.
    EXPECT_EQ(Stored.InputImpedance, "10kohm||100pF");
    TFixtureCompensation Back;
    Back.SetRefResistor(1000);
    Back.SetLoad(Window([](long double) { return TComplex{9, 0}; }), 9);  // replaced by the record
    ASSERT_TRUE(RestoreCompensation(Stored, Back, Error)) << Error;
    EXPECT_FALSE(Back.Has(TCompensationStep::Load));
    const TComplex Zm{3, 400};
    for (std::size_t i = 0; i < 2; ++i) {
        const long double f = i == 0 ? 1000 : 10000;
        // Exact equality is meant: the record is handed over in memory, with no rounding through
        // decimal text.
        EXPECT_EQ(Back.Correct(i, f, Zm).Re, C.Correct(i, f, Zm).Re);
        EXPECT_EQ(Back.Correct(i, f, Zm).Im, C.Correct(i, f, Zm).Im);
    }

    TStoredCompensation Bad = Stored;
    Bad.InputImpedance = "10 kilo";
    EXPECT_FALSE(RestoreCompensation(Bad, Back, Error));
    EXPECT_FALSE(Error.empty());
    // A text that cannot be read makes the restore return false, and the input impedance from the
    // restore before is gone. The measured steps are still taken over, so false does not mean that
    // nothing changed.
    EXPECT_FALSE(Back.HasInputImpedance());
    EXPECT_TRUE(Back.Has(TCompensationStep::Open));
    EXPECT_FALSE(ParseInputImpedance("", Error));
}

}  // namespace
