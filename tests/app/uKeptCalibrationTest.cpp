#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "uKeptCalibration.h"

namespace {

TEST(KeptCalibration, TheChainsCalibrationGoesIntoAnEntryAndBackIntoAnotherChain) {
    TCalibrIn Made;
    // A calibration as the stages leave it: channel 1 at step 2 with its own figures.
    TDataMatrix Offset{TDataVector(64, 0.01L), TDataVector(64, -0.02L)};
    Made.SetStep(1, 2);
    Made.ProcessOffset(Offset);
    TToneRatios Tones{{43.06640625L}, {{0.998L, -0.01L}}, {1e-8L}};
    TFixtureCompensation Compensation;
    Compensation.SetShort({{43.06640625L, {0.04L, 1e-5L}, true}});
    Compensation.SetInputImpedance({"10kohm||100pF", [](long double) { return TComplex{1e4L, 0}; }});
    const TCalibrationKey Key{"out", "in", 44100, 16, 10, BenchImperfections(false, true)};
    const TSweepCalibration Sweep{44100, {{0.67L, 21600}, {{0.8L, 0.1L}, {0.99L, -0.2L}}, {1e-6L, 2e-9L}}};
    const TCalibration Entry = MakeCalibration(Key, 1798227600, Made, Tones, Compensation, Sweep);
    // A sweep calibration of another rate is not the set-up's; one of a
    // single period (no variance) cannot be kept.
    EXPECT_TRUE(MakeCalibration(Key, 0, Made, Tones, Compensation, TSweepCalibration{48000, Sweep.Ratios})
                    .SweepTones.Freq.empty());
    TSweepCalibration OnePeriod = Sweep;
    OnePeriod.Ratios.Variance[0] = std::numeric_limits<long double>::quiet_NaN();
    EXPECT_TRUE(MakeCalibration(Key, 0, Made, Tones, Compensation, OnePeriod).SweepTones.Freq.empty());
    EXPECT_EQ(Entry.Key.Bench, "realistic, fixture");
    EXPECT_EQ(Entry.Channels.size(), 2u);
    EXPECT_NEAR(static_cast<double>(Entry.Channels[1].Entries[2].Offset), -0.02, 1e-15);

    TCalibrIn Restored;
    std::optional<TToneRatios> RestoredTones;
    TFixtureCompensation RestoredCompensation;
    std::optional<TSweepCalibration> RestoredSweep;
    std::string Error;
    ASSERT_TRUE(ApplyCalibration(Entry, Restored, RestoredTones, RestoredCompensation, RestoredSweep, Error));
    EXPECT_EQ(Error, "");
    EXPECT_EQ(Restored.GetChannel(1).Entries[2].Offset, Made.GetChannel(1).Entries[2].Offset);
    EXPECT_EQ(Restored.GetChannel(0).Entries[0].Offset, Made.GetChannel(0).Entries[0].Offset);
    EXPECT_NE(Restored.GetChannel(0).Entries[0].Offset, 0);
    EXPECT_EQ(Restored.GetStep(1), 0);  // the running attenuation is the chain's own
    ASSERT_TRUE(RestoredTones);
    EXPECT_EQ(RestoredTones->Ratio[0].Re, 0.998L);
    ASSERT_TRUE(RestoredSweep);
    EXPECT_EQ(RestoredSweep->Sampling, 44100u);
    EXPECT_EQ(RestoredSweep->Ratios.Ratio[1].Im, -0.2L);
    EXPECT_TRUE(RestoredCompensation.Has(TCompensationStep::Short));
    EXPECT_EQ(RestoredCompensation.InputImpedanceText(), "10kohm||100pF");
    // Read again from its text: 10 kΩ || 100 pF is below 10 kΩ at 1 kHz.
    EXPECT_LT(RestoredCompensation.Scale(0, 1000).Re, 1.0L);

    // An entry without tone ratios leaves none; an unreadable input text is left out.
    TCalibration NoTones = Entry;
    NoTones.Tones = {};
    NoTones.SweepTones = {};
    NoTones.Compensation.InputImpedance = "ten kilohms";
    ASSERT_TRUE(
        ApplyCalibration(NoTones, Restored, RestoredTones, RestoredCompensation, RestoredSweep, Error));
    EXPECT_FALSE(RestoredTones);
    EXPECT_FALSE(RestoredSweep);
    EXPECT_FALSE(RestoredCompensation.HasInputImpedance());
    EXPECT_TRUE(Error.find("\"ten kilohms\" cannot be read") != std::string::npos) << Error;

    // A table cut short by its amplitude calibration cuts the chain's.
    TCalibration Cut = Entry;
    for (auto& Channel : Cut.Channels) Channel.Entries.resize(3);
    TCalibrIn Full;
    Full.SetStep(1, 4);
    ASSERT_TRUE(ApplyCalibration(Cut, Full, RestoredTones, RestoredCompensation, RestoredSweep, Error));
    EXPECT_EQ(Full.StepCount(), 3);
    EXPECT_EQ(Full.GetStep(1), 2);

    // Tables of another layout change nothing.
    TCalibrIn OtherLayout;
    OtherLayout.SetStepCount(3);
    Error.clear();
    EXPECT_FALSE(
        ApplyCalibration(Entry, OtherLayout, RestoredTones, RestoredCompensation, RestoredSweep, Error));
    EXPECT_FALSE(Error.empty());
    EXPECT_EQ(OtherLayout.GetChannel(1).Entries[2].Offset, 0);
    TCalibrIn OneChannel;
    OneChannel.SetChannelCount(1);
    EXPECT_FALSE(OneChannel.RestoreEntries(Entry.Channels));

    EXPECT_EQ(BenchImperfections(true, true), "ideal");
    EXPECT_EQ(BenchImperfections(false, false), "realistic");
}

}  // namespace
