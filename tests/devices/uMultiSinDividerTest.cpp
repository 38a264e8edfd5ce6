// The estimator fed with the real measurement stimulus through an ideal R–L or
// R–C divider. The output plays the table in an endless loop, so in the steady
// state the divider's output is periodic with the table length: its exact
// response is the table's DFT multiplied bin by bin by R/(R + Zx), transformed
// back.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "uImpedanceEstimator.h"
#include "uStimulus.h"

namespace {

using Complex = std::complex<long double>;
constexpr long double Pi = std::numbers::pi_v<long double>;
constexpr long double R = 10;

struct Component {
    const char* Name;
    long double L;  // henry; 0 for a capacitor
    long double C;  // farad; 0 for an inductor
    Complex Impedance(long double Omega) const {
        return L > 0 ? Complex(0, Omega * L) : Complex(0, -1 / (Omega * C));
    }
};

// The measurement table as the output device builds it.
TDataVector MeasurementTable(std::uint32_t Sampling) {
    TDataMatrix Signal;
    std::int32_t BufferLength = 0;
    TLogSource Log;
    MultiSin({false, 1, Sampling, Signal, BufferLength, Log, [] {}}, 9, 1, 1024);
    return Signal.at(0);
}

// One period of a real periodic signal and its spectrum at 0 .. N/2.
class PeriodicDivider {
  public:
    PeriodicDivider(const TDataVector& Input, std::uint32_t Sampling)
        : N(Input.size()), Sampling(Sampling), Twiddle(N), Spectrum(N / 2 + 1) {
        for (std::size_t k = 0; k < N; ++k) Twiddle[k] = std::polar(1.0L, 2 * Pi * k / N);
        for (std::size_t m = 0; m <= N / 2; ++m) {
            Complex Sum = 0;
            for (std::size_t n = 0; n < N; ++n) Sum += Input[n] * std::conj(Twiddle[(m * n) % N]);
            Spectrum[m] = Sum;
        }
    }

    // The voltage across R: every harmonic of the period times R/(R + Zx).
    // DC passes an inductor and is blocked by a capacitor; at half the rate
    // only the real part of the response keeps the signal real.
    TDataVector Output(const Component& Zx) const {
        std::vector<Complex> Out(N / 2 + 1);
        Out[0] = Zx.L > 0 ? Spectrum[0] : 0;
        for (std::size_t m = 1; m <= N / 2; ++m) {
            const long double Omega = 2 * Pi * m * Sampling / N;
            Complex H = R / (R + Zx.Impedance(Omega));
            if (m == N / 2) H = H.real();
            Out[m] = Spectrum[m] * H;
        }
        TDataVector Samples(N);
        for (std::size_t n = 0; n < N; ++n) {
            long double Sum = Out[0].real() + Out[N / 2].real() * (n % 2 == 0 ? 1 : -1);
            for (std::size_t m = 1; m < N / 2; ++m) Sum += 2 * (Out[m] * Twiddle[(m * n) % N]).real();
            Samples[n] = Sum / N;
        }
        return Samples;
    }

  private:
    std::size_t N;
    std::uint32_t Sampling;
    std::vector<Complex> Twiddle;
    std::vector<Complex> Spectrum;
};

struct FitView : TImpedanceView {
    std::string Caption;
    std::vector<std::pair<double, double>> Fit;
    void ClearCurves() override { Fit.clear(); }
    void AddImpedancePoint(double, double, double) override {}
    void SetFitResult(const std::string& Text, const std::string&) override { Caption = Text; }
    void AddFitPoint(double Freq, double X) override { Fit.emplace_back(Freq, X); }
};

// Measures Zx from one block and returns the fitted L or C, read off the fit
// curve (the caption carries only three digits).
double Measure(const TDataVector& Driven, const TDataVector& Junction, std::uint32_t Sampling,
               const Component& Zx, FitView& View) {
    TImpedanceEstimator Estimator([] { return 0.5; });
    Estimator.RefResistor = R;
    Estimator.Sampling = Sampling;
    Estimator.BlockSize = static_cast<std::uint32_t>(Driven.size());
    Estimator.View = &View;
    TDataMatrix Block{Driven, Junction};
    Estimator.ProcessBlock(Block);
    if (View.Fit.empty()) return 0;
    const auto [Freq, X] = View.Fit.front();
    const double Omega = 2 * std::numbers::pi * Freq;
    return Zx.L > 0 ? X / Omega : -1 / (Omega * X);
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
        FitView View;
        const double Value = Measure(Driven, Divider.Output(Zx), Sampling, Zx, View);
        const double Expected = static_cast<double>(Zx.L > 0 ? Zx.L : Zx.C);
        EXPECT_EQ(View.Caption.substr(0, 4), Zx.L > 0 ? "Lx= " : "Cx= ");
        const double Error = Value / Expected - 1;
        RecordProperty(std::string(Zx.Name), std::to_string(Error * 100) + " %");
        EXPECT_LT(std::fabs(Error), 0.005) << Value;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, MultiSinDivider, ::testing::Values(44100u, 48000u, 96000u, 192000u));

}  // namespace
