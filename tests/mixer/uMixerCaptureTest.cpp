// The mixer acting on the signal: the input mixer's volume of one channel,
// set through TMixer, scales what the capture device records from the bench.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>

#include "uMixer.h"
#include "uMixerTestBench.h"
#include "uWaveIn.h"
#include "uWaveOut.h"

using namespace mixertest;
using namespace std::chrono_literals;

namespace {

using TLevels = std::array<long double, 2>;

// Gives the root mean square of each of the first two channels, so samples 3 and 4 give the square
// root of 12.5. Scaling a channel scales its level by the same factor, which lets the test read a
// volume change as a ratio of two levels.
TLevels RootMeanSquares(const TDataMatrix& Block) {
    TLevels Levels{};
    for (std::size_t Channel = 0; Channel < 2; ++Channel) {
        long double Sum = 0;
        for (long double Sample : Block.at(Channel)) Sum += Sample * Sample;
        Levels[Channel] = std::sqrt(Sum / Block[Channel].size());
    }
    return Levels;
}

TEST(MixerThroughTheBench, HalvingOneChannelsInputVolumeHalvesItsCapturedLevel) {
    TMixerBench Bench;
    Bench.Card.Bench().SetFixture(TFixture::Calibration);
    const auto Before = Bench.Mixer.AllValues();
    TLogLines Log;
    {
        bool Ok = false;
        TWaveOut Out(nullptr, Log.Sink(), Ok);
        ASSERT_TRUE(Ok);
        TWaveIn In(nullptr, Log.Sink(), Ok);
        ASSERT_TRUE(Ok);
        TMixer MixerOut(nullptr, Log.Sink());
        ASSERT_TRUE(MixerOut.SetWaveOut(Out.DeviceIndex));
        TMixer MixerIn(nullptr, Log.Sink());
        ASSERT_TRUE(MixerIn.SetWaveIn(In.DeviceIndex));
        // As the input chain does: a volume change restarts the capture, so no
        // block spans it.
        MixerIn.OnMixerChange = [&In](void* Sender) { In.Invalidate(Sender); };
        MixerOut.SetVolume(0, 1.0);
        MixerIn.SetVolume(0, 1.0);
        MixerIn.SetVolume(1, 1.0);

        std::vector<TLevels> Blocks;
        In.Processor = [&Blocks](TDataMatrix& Block) {
            Blocks.push_back(RootMeanSquares(Block));
            return 0;
        };
        Out.MultiSin(9, 1, 1024);
        ProcessMessages();
        ASSERT_TRUE(Out.Active);
        // With blocks as long as the looping table, each unbroken block holds every table value
        // once, so its level does not depend on where in the loop it starts.
        In.SetBufferLength(static_cast<std::uint32_t>(Out.BufferLength));
        In.Open();
        Bench.Card.SetFreeRunning(true);
        ASSERT_TRUE(RunUntil([&] { return Blocks.size() >= 3; }, 30s));
        const TLevels Full = Blocks.back();

        MixerIn.SetVolume(1, 0.5);
        // Counting from here makes the level come from the third block after the change.
        const std::size_t Changed = Blocks.size();
        ASSERT_TRUE(RunUntil([&] { return Blocks.size() >= Changed + 3; }, 30s));
        const TLevels Half = Blocks.back();

        EXPECT_GT(Full[0], 0.1) << "the fixture's signal reaches the inputs";
        // Half volume on a 16-bit scale is 0.5 * 65535 = 32767.5, rounded up to 32768.
        EXPECT_NEAR(static_cast<double>(Half[1] / Full[1]), 32768.0 / 65535.0, 1e-3);
        EXPECT_NEAR(static_cast<double>(Half[0] / Full[0]), 1.0, 1e-3);
        // The message is built only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(Log.Errors().empty()) << Log.Errors().front();

        In.Close();
        Out.Close();
        // Blocks is destroyed before In, so the capture must have ended before this scope does.
        EXPECT_TRUE(RunUntil([&] { return !In.Active && !Out.Active; }, 10s));
        Bench.Card.SetFreeRunning(false);
    }
    // Compared after the inner scope has destroyed both mixers, by which time the volumes set
    // above must be back at their old values.
    EXPECT_EQ(Bench.Mixer.AllValues(), Before);
}

}  // namespace
