// The estimator fed with the real measurement stimulus through an ideal R–L or
// R–C divider.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "uImpedanceEstimator.h"
#include "uPeriodicDivider.h"

namespace {

using divider::Complex;
using divider::MeasurementTable;
using divider::PeriodicDivider;
constexpr long double R = 10;

// Exactly one of L and C is nonzero, and L > 0 decides which formula applies.
struct Component {
    const char* Name;
    long double L;  // henry; 0 for a capacitor
    long double C;  // farad; 0 for an inductor
    Complex Impedance(long double Freq) const {
        // For a capacitor Freq must not be 0, as Omega is a divisor. Junction keeps to this by
        // evaluating DC at a tiny frequency instead.
        const long double Omega = 2 * divider::Pi * Freq;
        return L > 0 ? Complex(0, Omega * L) : Complex(0, -1 / (Omega * C));
    }
};

// Measures Zx from a second of the same block and returns the reading: the
// fitted L or C in full in its value (the headline carries three digits).
TReadingRecord Measure(const TDataVector& Driven, const TDataVector& Junction, std::uint32_t Sampling) {
    TImpedanceEstimator Estimator;
    Estimator.RefResistor = R;
    Estimator.Sampling = Sampling;
    std::optional<TReadingRecord> Record;
    Estimator.OnReading = [&Record](const TReadingRecord& Made) { Record = Made; };
    while (!Record) {
        TDataMatrix Block{Driven, Junction};
        Estimator.ProcessBlock(Block);
    }
    return *Record;
}

class MultiSinDivider : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(MultiSinDivider, RecoversIdealInductorsAndCapacitors) {
    const std::uint32_t Sampling = GetParam();
    const TDataVector Driven = MeasurementTable(Sampling);
    const PeriodicDivider Divider(Driven, Sampling);
    const Component Components[] = {
        {"10uH", 10e-6L, 0},   {"100uH", 100e-6L, 0}, {"1mH", 1e-3L, 0},     {"10mH", 10e-3L, 0},
        {"100mH", 0.1L, 0},    {"100nF", 0, 100e-9L}, {"1uF", 0, 1e-6L},     {"4.7uF", 0, 4.7e-6L},
        {"100uF", 0, 100e-6L}, {"1000uF", 0, 1e-3L},  {"10000uF", 0, 1e-2L},
    };
    for (const Component& Zx : Components) {
        SCOPED_TRACE(Zx.Name);
        const TReadingRecord Reading =
            Measure(Driven, Divider.Junction(R, [&](long double f) { return Zx.Impedance(f); }), Sampling);
        const double Value = Reading.Value.value_or(0);
        const double Expected = static_cast<double>(Zx.L > 0 ? Zx.L : Zx.C);
        EXPECT_EQ(Reading.Result.substr(0, 4), Zx.L > 0 ? "Lx= " : "Cx= ");
        const double Error = Value / Expected - 1;
        RecordProperty(std::string(Zx.Name), std::to_string(Error * 100) + " %");
        EXPECT_LT(std::fabs(Error), 0.005) << Value;
    }
}

// The stimulus table is built anew for each rate, so the 0.5 % limit has to hold for each table.
INSTANTIATE_TEST_SUITE_P(Rates, MultiSinDivider, ::testing::Values(44100u, 48000u, 96000u, 192000u));

}  // namespace
