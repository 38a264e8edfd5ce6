// The precise estimator fed with the real measurement stimulus through an
// ideal divider: the ratio at every read bin is exact for the periodic
// stimulus, so the fitted values match the part to rounding, whatever the
// sample a block starts at.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "uImpedanceEstimator.h"
#include "uPeriodicDivider.h"
#include "uReadingFormat.h"

namespace {

using divider::Complex;
// Used both to simulate the divider and as the estimator's RefResistor. The two must agree,
// because the impedance is recovered relative to this resistor.
constexpr long double R = 10;
constexpr long double TwoPi = 2 * divider::Pi;

struct Part {
    const char* Name;
    TCircuitModel Model;
    long double Value;   // L, C or R of the main value
    long double Second;  // Rs or Rp (0 or ∞ for none)
    Complex Z(long double f) const {
        const long double w = TwoPi * f;
        switch (Model) {
            case TCircuitModel::R:
                return Value;
            case TCircuitModel::SeriesL:
                return Complex(Second, w * Value);
            case TCircuitModel::SeriesC:
                return Complex(Second, -1 / (w * Value));
            case TCircuitModel::ParallelC:
                return 1.0L / Complex(1 / Second, w * Value);
            case TCircuitModel::ParallelL:
                return 1.0L / Complex(1 / Second, -1 / (w * Value));
        }
        return 0;
    }
};

// Shifts a periodic table cyclically, as if recording had begun By samples later: {a, b, c} by 1
// becomes {b, c, a}. An empty table never reaches the modulo.
TDataVector Rotated(const TDataVector& X, std::size_t By) {
    TDataVector Y(X.size());
    for (std::size_t n = 0; n < X.size(); ++n) Y[n] = X[(n + By) % X.size()];
    return Y;
}

class PreciseDivider : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(PreciseDivider, ReadsEveryModelExactlyFromAnyStartSample) {
    const std::uint32_t Sampling = GetParam();
    const TDataVector Driven = divider::MeasurementTable(Sampling);
    const divider::PeriodicDivider Divider(Driven, Sampling);
    const Part Parts[] = {
        {"1mH", TCircuitModel::SeriesL, 1e-3L, 0},
        {"47uH", TCircuitModel::SeriesL, 47e-6L, 0},
        {"4.7uF", TCircuitModel::SeriesC, 4.7e-6L, 0},
        {"100nF", TCircuitModel::SeriesC, 100e-9L, 0},
        {"5ohm+1mH", TCircuitModel::SeriesL, 1e-3L, 5},
        {"0.1ohm+10uF", TCircuitModel::SeriesC, 10e-6L, 0.1L},
        {"47ohm", TCircuitModel::R, 47, 0},
        {"1kohm||100nF", TCircuitModel::ParallelC, 100e-9L, 1000},
        {"100ohm||1mH", TCircuitModel::ParallelL, 1e-3L, 100},
    };
    for (const Part& P : Parts) {
        const TDataVector Junction = Divider.Junction(R, [&](long double f) { return P.Z(f); });
        for (const std::size_t Start : {std::size_t{0}, std::size_t{1}, std::size_t{777}}) {
            SCOPED_TRACE(std::string(P.Name) + " from sample " + std::to_string(Start));
            TImpedanceEstimator Estimator;
            Estimator.Mode = TEstimatorMode::Precise;
            Estimator.RefResistor = R;
            Estimator.Sampling = Sampling;
            std::optional<TReadingRecord> Record;
            Estimator.OnReading = [&Record](const TReadingRecord& Made) { Record = Made; };
            // The window of a second: the same period over and over.
            const TDataMatrix Period{Rotated(Driven, Start), Rotated(Junction, Start)};
            while (!Record) {
                TDataMatrix Block = Period;
                Estimator.ProcessBlock(Block);
            }
            ASSERT_TRUE(Record->Component);
            const TComponentReading& Got = *Record->Component;
            EXPECT_EQ(CircuitModelName(Got.Model), CircuitModelName(P.Model)) << Record->Result;
            EXPECT_NEAR(static_cast<double>(MainValue(Got) / P.Value - 1), 0.0, 1e-9);
            if (P.Model != TCircuitModel::R) {
                EXPECT_NEAR(static_cast<double>(Got.R), static_cast<double>(P.Second),
                            static_cast<double>(1e-9L * std::max(1.0L, P.Second)));
            }
            EXPECT_EQ(Record->Result, Got.Headline);
            // The spot impedance is the measured point at the bin nearest 1 kHz.
            const Complex Z = P.Z(Got.Spot.Freq);
            EXPECT_NEAR(static_cast<double>(Got.Spot.ZAbs / std::abs(Z) - 1), 0.0, 1e-9);
            EXPECT_NEAR(static_cast<double>(Got.Spot.PhaseDeg),
                        static_cast<double>(std::arg(Z) * 180 / divider::Pi), 1e-6);
        }
    }
}

// Each rate runs nine parts from three start samples, 27 estimates in all.
INSTANTIATE_TEST_SUITE_P(Rates, PreciseDivider, ::testing::Values(44100u, 96000u));

}  // namespace
