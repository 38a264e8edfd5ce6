// The precise estimator with the fixture compensation, fed with the real
// measurement stimulus through a divider with an analytic test fixture:
// leads in series with the part, stray capacitance across its terminals, and
// the junction input's impedance across a reference resistor that may be off
// its marking. The open, short and load steps are measured through the same
// estimator, as the run control does, from its raw bin impedances.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "uFixtureCompensation.h"
#include "uImpedanceEstimator.h"
#include "uPeriodicDivider.h"
#include "uReadingFormat.h"

namespace {

using divider::Complex;
constexpr long double TwoPi = 2 * divider::Pi;
constexpr std::uint32_t Sampling = 44100;

struct TFixture {
    long double RefNominal = 10, RefTrue = 10;
    long double LeadR = 0.040L, LeadL = 25e-9L, StrayC = 30e-12L;
    long double InputR = 10e3L, InputC = 100e-12L;
    // The junction's share of the driven voltage with Zx between the clips
    // (nullopt: the clips open).
    Complex Transfer(long double f, std::optional<Complex> Zx) const {
        f = std::max(f, 1e-9L);  // DC as the limit of a very low frequency
        const Complex Stray(0, TwoPi * f * StrayC);
        const Complex Inner = Zx ? 1.0L / (1.0L / *Zx + Stray) : 1.0L / Stray;
        const Complex Total = Complex(LeadR, TwoPi * f * LeadL) + Inner;
        const Complex Ref = 1.0L / (1 / RefTrue + Complex(1 / InputR, TwoPi * f * InputC));
        return Ref / (Ref + Total);
    }
};

class CompensatedDivider : public ::testing::Test {
  protected:
    CompensatedDivider() : Driven(divider::MeasurementTable(Sampling)), Divider(Driven, Sampling) {}

    // One window of the fixture with Zx between the clips; true when the
    // estimator gave a reading.
    void Window(const TFixture& Fx, std::optional<Complex> Zx,
                const std::function<Complex(long double)>& Z = {}) {
        TImpedanceEstimator Estimator;
        Estimator.Mode = TEstimatorMode::Precise;
        Estimator.RefResistor = Fx.RefNominal;
        Estimator.Sampling = Sampling;
        Estimator.Correction = &Compensation;
        const TDataVector Junction = Divider.Output([&](long double f) {
            return Fx.Transfer(f, Z ? std::optional<Complex>(Z(std::max(f, 1e-9L))) : Zx);
        });
        // A window of a second: the same period over and over.
        while (Estimator.OutputCount() == 0) {
            TDataMatrix Block{Driven, Junction};
            Estimator.ProcessBlock(Block);
        }
        Raw = Estimator.RawImpedances();
        Reading = Estimator.LastReading();
    }
    void MeasureSteps(const TFixture& Fx, bool Load) {
        Compensation.SetRefResistor(Fx.RefNominal);
        Window(Fx, std::nullopt);
        Compensation.SetOpen(Raw);
        Window(Fx, Complex(0));
        Compensation.SetShort(Raw);
        if (!Load) return;
        Window(Fx, Complex(Fx.RefNominal));
        Compensation.SetLoad(Raw, Fx.RefNominal);
    }
    // The main value's relative error for an inductor (Value > 0, henries)
    // or a capacitor (Value < 0, farads).
    long double Error(const TFixture& Fx, long double Value) {
        const bool L = Value > 0;
        Window(Fx, {}, [&](long double f) {
            return L ? Complex(0, TwoPi * f * Value) : Complex(0, 1 / (TwoPi * f * Value));
        });
        EXPECT_TRUE(Reading);
        if (!Reading) return 1;
        return MainValue(*Reading) / std::fabs(Value) - 1;
    }

    TDataVector Driven;
    divider::PeriodicDivider Divider;
    TFixtureCompensation Compensation;
    std::vector<TBinImpedance> Raw;
    std::optional<TComponentReading> Reading;
};

struct TPart {
    const char* Name;
    long double Value;  // H (> 0) or F (< 0)
    long double Ref;
};
const TPart Parts[] = {{"6.8 uH", 6.8e-6L, 10},
                       {"100 uH", 100e-6L, 10},
                       {"2.2 nF", -2.2e-9L, 1000},
                       {"100 nF", -100e-9L, 10},
                       {"4.7 uF", -4.7e-6L, 10}};

TEST_F(CompensatedDivider, OpenShortAndLoadRemoveTheFixtureAndAReferenceOnePercentOff) {
    for (const TPart& P : Parts) {
        SCOPED_TRACE(P.Name);
        TFixture Fx;
        Fx.RefNominal = P.Ref;
        Fx.RefTrue = P.Ref * 1.01L;
        Compensation = {};
        const long double Uncompensated = Error(Fx, P.Value);
        EXPECT_GT(std::fabs(Uncompensated), 0.003L);
        MeasureSteps(Fx, true);
        EXPECT_NEAR(static_cast<double>(Error(Fx, P.Value)), 0.0, 1e-7);
    }
}

TEST_F(CompensatedDivider, OpenAndShortLeaveTheInputLoadingWhichTheEnteredInputImpedanceRemoves) {
    for (const TPart& P : Parts) {
        SCOPED_TRACE(P.Name);
        TFixture Fx;
        Fx.RefNominal = Fx.RefTrue = P.Ref;
        Compensation = {};
        MeasureSteps(Fx, false);
        // What is left is the scale R/(R || 10 kΩ) of every impedance: an
        // inductance reads R/Rin high (+0.1 % at 10 Ω), a capacitance
        // R/(R + Rin) low (−9.1 % at 1 kΩ).
        const long double Left = P.Value > 0 ? P.Ref / Fx.InputR : -P.Ref / (P.Ref + Fx.InputR);
        EXPECT_NEAR(static_cast<double>(Error(Fx, P.Value)), static_cast<double>(Left),
                    static_cast<double>(std::fabs(Left) * 0.01L));
        Compensation.SetInputImpedance({"10kohm||100pF", [&Fx](long double f) {
                                            const Complex Z =
                                                1.0L / Complex(1 / Fx.InputR, TwoPi * f * Fx.InputC);
                                            return TComplex{Z.real(), Z.imag()};
                                        }});
        EXPECT_NEAR(static_cast<double>(Error(Fx, P.Value)), 0.0, 1e-7);
    }
}

}  // namespace
