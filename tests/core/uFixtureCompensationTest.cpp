/*
 * Simulates a measuring fixture with stray elements and checks that TFixtureCompensation recovers
 * the true part from its readings. TFixture.Measured turns a true impedance into the meter's
 * reading, Step samples it over the test bins to make open, short and load data, and Correct then
 * has to undo the fixture bin by bin. Steps and later readings both take their frequencies from
 * ReadBins, so index and frequency agree. Further tests clear steps, spoil single bins and compare
 * the log texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "uCompensationSummary.h"
#include "uFixtureCompensation.h"

namespace {

using TZ = std::complex<long double>;
constexpr long double Pi = std::numbers::pi_v<long double>;

// An analytic bench fixture, independent of the compensation's algebra: the
// part with the stray admittance across its terminals, the leads in series,
// all in series with the true reference resistor, across which the junction
// input lies; the meter computes Zm = Rnominal·(U − V)/V.
struct TFixture {
    long double LeadR = 0.041, LeadL = 26.3e-9;     // in series with the part
    long double StrayC = 31.2e-12, StrayR = 2.1e6;  // across the terminals
    long double InputR = 10e3, InputC = 100e-12;    // across the reference
    long double RefNominal = 10, RefTrue = 10;

    TZ Leads(long double F) const { return {LeadR, 2 * Pi * F * LeadL}; }
    TZ Stray(long double F) const { return TZ(1 / StrayR, 2 * Pi * F * StrayC); }  // admittance
    TZ Input(long double F) const { return 1.0L / TZ(1 / InputR, 2 * Pi * F * InputC); }
    // Zx infinite: the clips open.
    TZ Measured(long double F, TZ Zx, bool Open = false) const {
        // With open clips Zx is ignored and only the stray admittance is left; otherwise the
        // part's admittance adds to it.
        const TZ Inner = Open ? 1.0L / Stray(F) : 1.0L / (1.0L / Zx + Stray(F));
        const TZ Total = Leads(F) + Inner;
        const TZ RefLoaded = 1.0L / (1 / RefTrue + 1.0L / Input(F));
        // The same current flows through Total and the loaded reference, so (U - V)/V is
        // Total/RefLoaded. The meter multiplies by the nominal value, so tolerance and input
        // loading act as one common factor.
        return Total * RefNominal / RefLoaded;
    }
};

std::vector<long double> ReadBins() {
    std::vector<long double> F;
    // Bins 2 to 512 by doubling, from 43 Hz to 11025 Hz, plus bin 1023 near 22.03 kHz: ten
    // entries. Tests index this list, not the FFT bins.
    for (int k = 2; k <= 512; k *= 2) F.push_back(44100.0L * k / 2048);
    F.push_back(44100.0L * 1023 / 2048);
    return F;
}

TComplex ToT(TZ Z) { return {Z.real(), Z.imag()}; }
TZ ToZ(TComplex Z) { return {Z.Re, Z.Im}; }

// Builds a step by calling ZmAt at each ReadBins frequency, so entry i belongs to the F[i] that
// the tests later pass to Correct.
template <typename F>
std::vector<TBinImpedance> Step(F&& ZmAt) {
    std::vector<TBinImpedance> S;
    for (long double f : ReadBins()) S.push_back({f, ToT(ZmAt(f)), true});
    return S;
}

// An ideal part at one frequency; a kind other than L or C is taken as a resistor.
TZ Part(const char* Kind, long double Value, long double F) {
    const std::string K = Kind;
    if (K == "L") return {0, 2 * Pi * F * Value};
    if (K == "C") return {0, -1 / (2 * Pi * F * Value)};
    return {Value, 0};
}

TInputImpedance InputOf(const TFixture& Fx) {
    // The lambda holds its own copy of the fixture, so it stays valid after the argument is gone
    // and does not follow later changes to it.
    return {"10kohm||100pF", [Fx](long double F) { return ToT(Fx.Input(F)); }};
}

long double WorstRelError(const TFixtureCompensation& C, const TFixture& Fx, const char* Kind,
                          long double Value) {
    long double Worst = 0;
    const auto F = ReadBins();
    for (std::size_t i = 0; i < F.size(); ++i) {
        const TZ Truth = Part(Kind, Value, F[i]);
        // The error is the length of the complex difference, so a wrong phase counts as much as a
        // wrong magnitude.
        const TZ Got = ToZ(C.Correct(i, F[i], ToT(Fx.Measured(F[i], Truth))));
        Worst = std::max(Worst, std::abs(Got - Truth) / std::abs(Truth));
    }
    return Worst;
}

struct TPartCase {
    const char* Name;
    const char* Kind;
    long double Value;
    long double Ref;
};

const TPartCase Parts[] = {
    {"6.8 uH", "L", 6.8e-6, 10}, {"100 uH", "L", 100e-6, 10}, {"2.2 nF at 1 kohm", "C", 2.2e-9, 1000},
    {"100 nF", "C", 100e-9, 10}, {"4.7 uF", "C", 4.7e-6, 10}, {"47 ohm", "R", 47, 10},
};

// Only the nominal reference is passed on. The true value stays hidden in the readings, and a
// deviation from nominal can be found only through a load step.
TFixtureCompensation OpenShort(const TFixture& Fx) {
    TFixtureCompensation C;
    C.SetRefResistor(Fx.RefNominal);
    C.SetOpen(Step([&](long double f) { return Fx.Measured(f, {}, true); }));
    C.SetShort(Step([&](long double f) { return Fx.Measured(f, {0, 0}); }));
    return C;
}

void SetLoad(TFixtureCompensation& C, const TFixture& Fx, long double Ohms) {
    C.SetLoad(Step([&](long double f) { return Fx.Measured(f, {Ohms, 0}); }), Ohms);
}

TEST(FixtureCompensation, OpenShortLoadRemovesTheWholeFixtureAndTheReferenceTolerance) {
    for (const auto& p : Parts) {
        SCOPED_TRACE(p.Name);
        TFixture Fx;
        Fx.RefNominal = p.Ref;
        // RefTrue and the input loading change the same factor in Measured, so one known load is
        // enough to remove both.
        Fx.RefTrue = p.Ref * 1.01L;  // the reference 1 % off its marking
        TFixtureCompensation C = OpenShort(Fx);
        SetLoad(C, Fx, p.Ref);
        EXPECT_LT(WorstRelError(C, Fx, p.Kind, p.Value), 1e-12L);
        // An entered input impedance beside a load step changes nothing.
        C.SetInputImpedance(InputOf(Fx));
        EXPECT_LT(WorstRelError(C, Fx, p.Kind, p.Value), 1e-12L);
    }
}

TEST(FixtureCompensation, OpenShortAloneLeaveTheInputLoadingScaleWhichTheInputImpedanceRemoves) {
    for (const auto& p : Parts) {
        SCOPED_TRACE(p.Name);
        TFixture Fx;
        Fx.RefNominal = Fx.RefTrue = p.Ref;
        TFixtureCompensation C = OpenShort(Fx);
        const auto F = ReadBins();
        for (std::size_t i = 0; i < F.size(); ++i) {
            const TZ Truth = Part(p.Kind, p.Value, F[i]);
            // Open and short readings carry the same factor as the part's reading, so they cancel
            // leads and strays but leave the factor. With a 1 kohm reference beside 10 kohm, the
            // loaded value at low frequency is 909 ohm and the scale 1.1.
            const TZ Scale = Fx.RefTrue / (1.0L / (1 / Fx.RefTrue + 1.0L / Fx.Input(F[i])));
            const TZ Got = ToZ(C.Correct(i, F[i], ToT(Fx.Measured(F[i], Truth))));
            EXPECT_LT(std::abs(Got - Truth * Scale) / std::abs(Truth), 1e-12L) << F[i];
        }
        C.SetInputImpedance(InputOf(Fx));
        EXPECT_LT(WorstRelError(C, Fx, p.Kind, p.Value), 1e-12L);
    }
}

TEST(FixtureCompensation, WithoutCompensationTheFixtureShows) {
    // The sizes the compensation is there for: +0.37 % on 6.8 uH from the
    // leads, +1.4 % on 2.2 nF from the stray capacitance.
    TFixture Fx;
    // A huge resistance and no capacitance switch the input loading off, leaving only leads and
    // strays to show.
    Fx.InputR = 1e300L, Fx.InputC = 0;
    const TFixtureCompensation None;
    const long double F = 44100.0L * 32 / 2048;
    EXPECT_NEAR(Fx.Measured(F, Part("L", 6.8e-6, F)).imag() / Part("L", 6.8e-6, F).imag() - 1, 26.3 / 6800,
                1e-7);
    EXPECT_GT(WorstRelError(None, Fx, "C", 2.2e-9), 0.014);
}

TEST(FixtureCompensation, EachStepClearsOnItsOwnAndTheOthersStayRight) {
    TFixture Fx;
    // A reference off its marking makes the load factor differ from 1, so a factor that went stale
    // after clearing a step would show.
    Fx.RefTrue = 10.1L;
    const auto F = ReadBins();
    TFixtureCompensation All = OpenShort(Fx);
    SetLoad(All, Fx, 10);
    struct TCase {
        TCompensationStep Cleared;
        bool Open, Short;
    } Cases[] = {{TCompensationStep::Open, false, true}, {TCompensationStep::Short, true, false}};
    for (const auto& c : Cases) {
        TFixtureCompensation C = All;
        C.Clear(c.Cleared);
        EXPECT_FALSE(C.Has(c.Cleared));
        // The same as a compensation that never had the step: K follows.
        TFixtureCompensation Fresh;
        Fresh.SetRefResistor(10);
        // Measured returns the readings kept for a step, so both objects work from the same data
        // and their results are compared for exact equality.
        if (c.Open) Fresh.SetOpen(All.Measured(TCompensationStep::Open));
        if (c.Short) Fresh.SetShort(All.Measured(TCompensationStep::Short));
        SetLoad(Fresh, Fx, 10);
        for (std::size_t i = 0; i < F.size(); ++i) {
            const TComplex Zm = ToT(Fx.Measured(F[i], Part("L", 1e-3, F[i])));
            EXPECT_EQ(ToZ(C.Correct(i, F[i], Zm)), ToZ(Fresh.Correct(i, F[i], Zm)));
        }
    }
    TFixtureCompensation C = All;
    C.Clear(TCompensationStep::Load);
    EXPECT_FALSE(C.Has(TCompensationStep::Load));
    EXPECT_EQ(C.LoadOhms(), 0);
    for (auto s : {TCompensationStep::Open, TCompensationStep::Short}) C.Clear(s);
    EXPECT_TRUE(C.IsEmpty());
    const TComplex Zm{1.25L, -3.5L};
    // With each step cleared, Correct must hand the reading back unchanged.
    EXPECT_EQ(ToZ(C.Correct(3, F[3], Zm)), ToZ(Zm));
}

TEST(FixtureCompensation, ABinTheStepHasNothingForIsLeftNeutral) {
    TFixture Fx;
    TFixtureCompensation C;
    auto Short = Step([&](long double f) { return Fx.Measured(f, {0, 0}); });
    // Three ways for a bin to drop out: flagged unusable, stored for another frequency, or not
    // finite. Each affects its own bin only; bin 0 is still corrected below.
    Short[1].Usable = false;
    Short[2].Freq *= 2;  // measured at another block layout
    Short[3].Z = {NAN, 0};
    C.SetShort(Short);
    const auto F = ReadBins();
    const TComplex Zm{5, 7};
    for (std::size_t i : {1u, 2u, 3u}) EXPECT_EQ(ToZ(C.Correct(i, F[i], Zm)), ToZ(Zm)) << i;
    // An index beyond the end of the stored step, 14 with ten bins, also leaves the reading alone.
    EXPECT_EQ(ToZ(C.Correct(F.size() + 4, 1000, Zm)), ToZ(Zm));
    // With a short step alone the correction is a plain subtraction of the short's reading.
    EXPECT_EQ(ToZ(C.Correct(0, F[0], Zm)), ToZ(Zm) - ToZ(Short[0].Z));
    // A load that reads zero gives no factor; the reading stays finite.
    C.SetLoad(std::vector<TBinImpedance>(Short), 10);
    const TComplex Got = C.Correct(0, F[0], Zm);
    EXPECT_TRUE(std::isfinite(Got.Re) && std::isfinite(Got.Im));
}

TEST(FixtureCompensation, StepSummariesForTheLog) {
    TFixture Fx;
    Fx.InputR = 1e300L, Fx.InputC = 0;
    TFixtureCompensation C = OpenShort(Fx);
    EXPECT_EQ(OpenSummary(C), "Open: 31.2 pF, 2.1 M\u03A9 at 689 Hz.");
    // The frequency asked for selects the nearest bin: 1400 Hz gives bin 64 at 1378 Hz, and
    // without one the text uses bin 32 at 689 Hz.
    EXPECT_EQ(OpenSummary(C, 1400), "Open: 31.2 pF, 2.1 M\u03A9 at 1.38 kHz.");
    EXPECT_EQ(ShortSummary(C), "Short: 41 m\u03A9 + 26.3 nH.");
    EXPECT_EQ(LoadSummary(C), "");
    EXPECT_EQ(CompensationName(C), "open+short");
    TFixture Off = Fx;
    Off.RefTrue = 10.1L;
    C = OpenShort(Off);
    SetLoad(C, Off, 10);
    // The scale is what a reading gets multiplied by: the load reads 10 * 10/10.1 ohm, so 1.01
    // brings it back to 10.
    EXPECT_EQ(LoadSummary(C, 1400), "Load: 10 \u03A9, scale 1.01, phase 0\u00B0 at 1.38 kHz.");
    Off.InputR = 10e3;
    Off.InputC = 100e-12;
    C = OpenShort(Off);
    SetLoad(C, Off, 10);
    // (10.1 ohm || 10 kohm || 100 pF)/10 ohm at 22.03 kHz: 1.00899, -0.00801 degrees.
    EXPECT_EQ(LoadSummary(C, 20000), "Load: 10 \u03A9, scale 1.009, phase -0.008\u00B0 at 22 kHz.");
    EXPECT_EQ(CompensationName(C), "open+short+load");

    TFixtureCompensation Lossless;
    // A purely imaginary admittance has no parallel resistance to print, hence the words "no
    // loss".
    Lossless.SetOpen(Step([](long double f) { return 1.0L / TZ(0, 2 * Pi * f * 30e-12L); }));
    EXPECT_EQ(OpenSummary(Lossless), "Open: 30 pF, no loss at 689 Hz.");
    TFixtureCompensation Input;
    Input.SetInputImpedance(InputOf(Fx));
    EXPECT_EQ(CompensationName(Input), "input 10kohm||100pF");
    EXPECT_EQ(CompensationName(TFixtureCompensation{}), "none");
    EXPECT_EQ(OpenSummary(TFixtureCompensation{}), "");
    EXPECT_EQ(ShortSummary(TFixtureCompensation{}), "");
}

}  // namespace
