// How long the tone calibration listens: a second of blocks, or as many as the
// reading it serves needs; the ratios against the gain the two inputs truly
// differ by.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "uReadBins.h"
#include "uToneCalibrator.h"

namespace {

constexpr std::uint32_t Sampling = 48000;
constexpr std::uint32_t BlockSize = 2048;
// Channel 1 is channel 0 times this, each with noise of its own.
constexpr long double Gain = 0.97L;
constexpr long double Noise = 1e-4L;

// A block of the read bins' tones, both channels, with fresh noise.
TDataMatrix Block(std::mt19937_64& Random) {
    std::normal_distribution<long double> Gauss(0, Noise);
    const std::vector<std::size_t> Bins = PreciseReadBins(BlockSize);
    TDataMatrix Result(2, TDataVector(BlockSize));
    for (std::size_t n = 0; n < BlockSize; ++n) {
        long double X = 0;
        for (const std::size_t k : Bins)
            X += 0.05L *
                 std::cos(2 * std::numbers::pi_v<long double> * static_cast<long double>(k * n) / BlockSize);
        Result[0][n] = X + Gauss(Random);
        Result[1][n] = Gain * X + Gauss(Random);
    }
    return Result;
}

struct TListened {
    int Blocks = 0;
    TToneRatios Ratios;
};

// Feeds blocks until the calibrator has enough (at most 100).
TListened Listen(std::uint32_t ReadingBlocks) {
    std::mt19937_64 Random(7);
    TToneCalibrator Calibrator;
    Calibrator.Start(Sampling, BlockSize, ReadingBlocks);
    TListened Result;
    std::int32_t Done = 0;
    while (Done == 0 && Result.Blocks < 100) {
        TDataMatrix Data = Block(Random);
        Done = Calibrator.ProcessBlock(Data);
        ++Result.Blocks;
    }
    std::string Error;
    EXPECT_TRUE(Calibrator.Finish(Result.Ratios, Error)) << Error;
    return Result;
}

TEST(ToneCalibrator, ListensAsLongAsTheReadingNeedsAndASecondAtMost) {
    const int Second = static_cast<int>((Sampling + BlockSize - 1) / BlockSize);
    struct TCase {
        std::uint32_t ReadingBlocks;
        int Blocks;
    };
    // Equal blocks: the weight of four windows is four windows' blocks.
    const TCase Cases[] = {{0, Second}, {2, 8}, {3, 12}, {24, Second}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.ReadingBlocks);
        const TListened Listened = Listen(Case.ReadingBlocks);
        EXPECT_EQ(Listened.Blocks, Case.Blocks);
        ASSERT_FALSE(Listened.Ratios.Ratio.empty());
        // Each ratio is the true gain to its own uncertainty.
        int Within = 0;
        for (std::size_t b = 0; b < Listened.Ratios.Ratio.size(); ++b) {
            const TComplex R = Listened.Ratios.Ratio[b];
            const long double Off = std::hypot(R.Re - Gain, R.Im);
            ASSERT_GT(Listened.Ratios.Variance[b], 0);
            if (Off <= 3 * std::sqrt(Listened.Ratios.Variance[b])) ++Within;
        }
        EXPECT_GE(Within, static_cast<int>(Listened.Ratios.Ratio.size()) - 1);
    }
}

}  // namespace
