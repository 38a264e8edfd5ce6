// The measurement path end to end on the virtual bench: the playback device
// loops the multi-sine into a 1 mH inductor in series with the 10 ohm
// reference resistor, the capture device records both ends of the chain, the
// calibrator with its initial table corrects every block and hands it to the
// estimator, which reads the inductance.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "uCalibrIn.h"
#include "uImpedanceEstimator.h"
#include "uMessageLoop.h"
#include "uSimCard.h"
#include "uSystem.h"
#include "uWaveIn.h"
#include "uWaveOut.h"

namespace {

using namespace std::chrono_literals;
using platform::sim::TClockMode;
using platform::sim::TFixture;
using platform::sim::TSimCard;

struct TResultView : TImpedanceView {
    int Outputs = 0;
    std::string Caption;
    std::vector<std::pair<double, double>> Fit;  // (Hz, reactance)
    void ClearCurves() override { Fit.clear(); }
    void AddImpedancePoint(double, double, double) override {}
    void SetFitResult(const std::string& Text, const std::string&) override {
        Caption = Text;
        ++Outputs;
    }
    void AddFitPoint(double Freq, double X) override { Fit.emplace_back(Freq, X); }
    // The fitted inductance itself, read off the fit curve (the caption has
    // three digits).
    double Inductance() const {
        if (Fit.empty()) return 0;
        return Fit.back().second / (2 * std::numbers::pi * Fit.back().first);
    }
};

TEST(WaveEndToEnd, MeasuresOneMillihenryThroughTheCalibrator) {
    TSimCard Card(TClockMode::Virtual);
    std::string Error;
    ASSERT_TRUE(Card.Bench().SetComponent("1mH", Error)) << Error;
    Card.Bench().SetFixture(TFixture::Measurement);
    std::vector<std::string> Errors;
    const TMessageCallback Sink = [&Errors](const std::string& Text, bool Ok) {
        if (!Ok) Errors.push_back(Text);
    };

    bool Ok = false;
    TWaveOut Out(nullptr, Sink, Ok);
    ASSERT_TRUE(Ok);
    TWaveIn In(nullptr, Sink, Ok);
    ASSERT_TRUE(Ok);
    Out.MultiSin(9, 1, 1024);
    platform::ProcessMessages();
    ASSERT_TRUE(Out.Active);

    TResultView View;
    TImpedanceEstimator Estimator(platform::TimeOfDay);
    Estimator.RefResistor = Card.Bench().GetRefResistor();
    Estimator.Sampling = In.GetSampling();
    Estimator.BlockSize = static_cast<std::uint32_t>(Out.BufferLength);
    Estimator.View = &View;
    TCalibrIn Calibrator;
    Calibrator.AddProcessor([&Estimator](TDataMatrix& Block) { return Estimator.ProcessBlock(Block); });

    In.SetBufferLength(static_cast<std::uint32_t>(Out.BufferLength));
    In.Processor = [&Calibrator](TDataMatrix& Block) { return Calibrator.Process(Block); };
    In.Open();
    Card.SetFreeRunning(true);
    // The first output comes from the first block, each later one from a
    // second of blocks.
    ASSERT_TRUE(platform::RunUntil([&View] { return View.Outputs >= 4; }, 60s));

    EXPECT_EQ(View.Caption, "Lx= 1 mH");
    const double Deviation = View.Inductance() / 1e-3 - 1;
    RecordProperty("InductanceDeviationPercent", std::to_string(Deviation * 100));
    // The packed transform of a table that is not a whole number of periods
    // reads the ideal inductor 0.12 % high.
    EXPECT_LT(std::fabs(Deviation), 0.002);
    EXPECT_TRUE(Errors.empty()) << Errors.front();

    In.Close();
    Out.Close();
    EXPECT_TRUE(platform::RunUntil([&] { return !In.Active && !Out.Active; }, 10s));
}

}  // namespace
