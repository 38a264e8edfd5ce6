#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "uBridgedChannels.h"

namespace {

constexpr std::size_t BlockLength = 4800;

// Blocks of a waveform that is no square wave (three tones, whole periods per
// block) on channel 0 as Level0 * x + Offset0 and on channel 1 as
// Level1 * x + Offset1: the gain that gives channel 1 channel 0's amplitude
// is Level0 / Level1 whatever the waveform.
void Record(TBridgedChannels& Channels, long double Level0, long double Offset0, long double Level1,
            long double Offset1, std::size_t Blocks) {
    for (std::size_t b = 0; b < Blocks; ++b) {
        TDataMatrix Block(2, TDataVector(BlockLength));
        for (std::size_t i = 0; i < BlockLength; ++i) {
            const long double t = static_cast<long double>(i) / BlockLength;
            const long double x = 0.5L * std::sin(2 * std::numbers::pi_v<long double> * 10 * t) +
                                  0.3L * std::sin(2 * std::numbers::pi_v<long double> * 37 * t + 1) +
                                  0.1L * std::sin(2 * std::numbers::pi_v<long double> * 101 * t + 2);
            Block[0][i] = Level0 * x + Offset0;
            Block[1][i] = Level1 * x + Offset1;
        }
        Channels.Add(Block);
    }
}

}  // namespace

TEST(BridgedChannels, TheLiveStagesFindOffsetsAndGainsOfAnyWaveform) {
    TBridgedChannels Channels;
    Record(Channels, 0.97L, 0.003L, 1.01L, -0.002L, 5);
    ASSERT_FALSE(Channels.Silent());
    EXPECT_NEAR(static_cast<double>(Channels.Offset()[0]), 0.003, 1e-12);
    EXPECT_NEAR(static_cast<double>(Channels.Offset()[1]), -0.002, 1e-12);
    EXPECT_NEAR(static_cast<double>(Channels.Gain()[0]), 1, 1e-12);
    EXPECT_NEAR(static_cast<double>(Channels.Gain()[1]), 0.97 / 1.01, 1e-12);
}

TEST(BridgedChannels, AChannelWithoutSignalIsNamed) {
    for (const std::size_t Quiet : {0u, 1u}) {
        TBridgedChannels Channels;
        Record(Channels, Quiet == 0 ? 0 : 1, 0.01L, Quiet == 1 ? 0 : 1, 0.01L, 3);
        ASSERT_TRUE(Channels.Silent()) << Quiet;
        EXPECT_EQ(*Channels.Silent(), Quiet);
    }
    const TBridgedChannels None;
    EXPECT_FALSE(None.Silent());
    EXPECT_EQ(None.Gain()[1], 1);
}
