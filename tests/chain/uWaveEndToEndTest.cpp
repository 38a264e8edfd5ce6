// The measurement path end to end on the virtual bench: the playback device
// loops the multi-sine into a 1 mH inductor in series with the 10 ohm
// reference resistor, the capture device records both ends of the chain, the
// calibrator with its initial table corrects every block and hands it to the
// estimator, which reads the inductance.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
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

    int Outputs = 0;
    TReadingRecord Last;
    TImpedanceEstimator Estimator;
    Estimator.RefResistor = Card.Bench().GetRefResistor();
    Estimator.Sampling = In.GetSampling();
    Estimator.OnReading = [&](const TReadingRecord& Record) {
        Last = Record;
        ++Outputs;
    };
    TCalibrIn Calibrator;
    Calibrator.AddProcessor([&Estimator](TDataMatrix& Block) { return Estimator.ProcessBlock(Block); });

    In.SetBufferLength(static_cast<std::uint32_t>(Out.BufferLength));
    In.Processor = [&Calibrator](TDataMatrix& Block) { return Calibrator.Process(Block); };
    In.Open();
    Card.SetFreeRunning(true);
    // Each output comes from a second of blocks.
    ASSERT_TRUE(platform::RunUntil([&Outputs] { return Outputs >= 4; }, 60s));

    EXPECT_EQ(Last.Result, "Lx= 1 mH");
    const double Deviation = Last.Value.value_or(0) / 1e-3 - 1;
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
