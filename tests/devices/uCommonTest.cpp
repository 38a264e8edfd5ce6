/*
 * Checks the helpers under the audio devices: log lines carrying their source's name, a chain of
 * block processors, the choice and completion of a wave format, and conversion between samples and
 * integer levels. The chain hands one mutable block from processor to processor until one returns
 * non-zero. Reading and storing use the same scale, (x + 1) · 127.5 for bytes and x · 32767.5 for
 * 16-bit words, so the levels tested survive a round trip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "uCommon.h"

namespace {

using Lines = std::vector<std::pair<std::string, bool>>;

TEST(LogSource, PutsLogNameInFrontAndMarksErrors) {
    Lines Log;
    TLogSource Source;
    Source.LogName = "WaveIn";
    Source.OnMessage = [&Log](const std::string& Text, bool Ok) { Log.emplace_back(Text, Ok); };
    Source.LogError("Devices not found.");
    Source.LogInfo("Stop.");
    EXPECT_EQ(Log, (Lines{{"WaveIn: Devices not found.", false}, {"WaveIn: Stop.", true}}));
}

// There is nothing to compare: the test passes when neither call throws or crashes with OnMessage
// left empty.
TEST(LogSource, UnboundSinkDropsTheText) {
    TLogSource Source;
    Source.LogName = "WaveIn";
    Source.LogError("Devices not found.");
    Source.LogInfo("Stop.");
}

TEST(SignalProcessing, EmptyListReturnsZero) {
    TSignalProcessing Processing;
    TDataMatrix Block{{1}};
    EXPECT_EQ(Processing.Process(Block), 0);
}

// The first processor writes 7 and returns 0, so the walk goes on. The next bound one records that
// 7 and returns 3, which ends the walk and becomes the result; the last must not run, so no 5 is
// recorded.
TEST(SignalProcessing, StopsAtTheFirstNonZeroResultAndPassesChangesOn) {
    TSignalProcessing Processing;
    std::vector<int> Called;
    Processing.AddProcessor([&](TDataMatrix& Block) {
        Called.push_back(1);
        Block[0][0] = 7;
        return 0;
    });
    Processing.AddProcessor(TProcessorCallback{});  // unbound: skipped
    Processing.AddProcessor([&](TDataMatrix& Block) {
        Called.push_back(static_cast<int>(Block[0][0]));
        return 3;
    });
    Processing.AddProcessor([&](TDataMatrix&) {
        Called.push_back(5);
        return 5;
    });
    TDataMatrix Block{{0}};
    EXPECT_EQ(Processing.Process(Block), 3);
    EXPECT_EQ(Called, (std::vector<int>{1, 7}));
}

// A processor that registers others while it runs (the list grows and may
// move) must not break the walk; the new ones run in the same pass.
TEST(SignalProcessing, ProcessorMayRegisterAnotherWhileRunning) {
    TSignalProcessing Processing;
    int Added = 0;
    Processing.AddProcessor([&](TDataMatrix&) {
        for (int i = 0; i < 64; ++i)
            Processing.AddProcessor([&](TDataMatrix&) {
                ++Added;
                return 0;
            });
        return 0;
    });
    TDataMatrix Block{{0}};
    EXPECT_EQ(Processing.Process(Block), 0);
    // A walk that fixed its end before starting would leave this at 0; 64 means each added
    // processor ran once.
    EXPECT_EQ(Added, 64);
}

struct CapsCase {
    std::uint32_t Mask;
    std::uint32_t Rate;
    std::uint16_t Bits;
    std::uint16_t Channels;
};

// The rows follow the highest set bit up to bit 11: 0x5 has bits 0 and 2 and gives bit 2's format,
// 11025 Hz, 16 bits, mono. The lone higher bit 0x1000 gives 44100 Hz, 16 bits, stereo, and an
// empty mask falls back to 11025 Hz, 8 bits, mono.
TEST(FormatFromCaps, MaskTable) {
    const CapsCase Cases[] = {
        {0x00000FFF, 44100, 16, 2}, {0x000FFFFF, 44100, 16, 2}, {0x0000000F, 11025, 16, 2},
        {0x00000005, 11025, 16, 1}, {0x00000003, 11025, 8, 2},  {0x00000001, 11025, 8, 1},
        {0x00000010, 22050, 8, 1},  {0x00001000, 44100, 16, 2}, {0x00000000, 11025, 8, 1},
    };
    for (const CapsCase& Case : Cases) {
        platform::WAVEFORMATEX Format{};
        FormatFromCaps(Case.Mask, Format);
        SCOPED_TRACE(Case.Mask);
        EXPECT_EQ(Format.nSamplesPerSec, Case.Rate);
        EXPECT_EQ(Format.wBitsPerSample, Case.Bits);
        EXPECT_EQ(Format.nChannels, Case.Channels);
    }
}

TEST(CompleteFormat, DerivesAlignmentRateTagAndSize) {
    platform::WAVEFORMATEX Format{};
    // Stale values on purpose: the tag and the extra size must be overwritten, not kept.
    Format.wFormatTag = 99;
    Format.cbSize = 22;
    Format.nSamplesPerSec = 44100;
    Format.wBitsPerSample = 16;
    Format.nChannels = 2;
    CompleteFormat(Format);
    // 2 channels · 16 bits / 8 = 4 bytes a frame, and 44100 · 4 = 176400 bytes a second.
    EXPECT_EQ(Format.nBlockAlign, 4);
    EXPECT_EQ(Format.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(Format.wFormatTag, platform::WAVE_FORMAT_PCM);
    EXPECT_EQ(Format.cbSize, 0);

    // The same structure is used again, so the derived fields of the first format must be
    // replaced.
    Format.nSamplesPerSec = 11025;
    Format.wBitsPerSample = 8;
    Format.nChannels = 1;
    CompleteFormat(Format);
    EXPECT_EQ(Format.nBlockAlign, 1);
    EXPECT_EQ(Format.nAvgBytesPerSec, 11025u);
}

// Zero lies at 127.5, halfway between two levels, and goes to the even 128. 1.0039 is beyond full
// scale but still fits: 2.0039 · 127.5 = 255.497 rounds to 255.
TEST(Samples, Store8RoundsHalvesToEven) {
    const std::pair<long double, int> Cases[] = {
        {0, 128}, {0.45L, 185}, {-0.45L, 70}, {1, 255}, {-1, 0}, {1.0039L, 255}, {-1.0039L, 0},
    };
    for (const auto& [Value, Expected] : Cases) {
        std::uint8_t Dest = 42;
        SCOPED_TRACE(static_cast<double>(Value));
        EXPECT_TRUE(StoreSample8(Dest, Value));
        EXPECT_EQ(Dest, Expected);
    }
}

// -1 scales to -32767.5 and goes to the even -32768; 1/65535 scales to 0.5 and goes to 0.
TEST(Samples, Store16RoundsHalvesToEven) {
    const std::pair<long double, int> Cases[] = {
        {0, 0}, {0.45L, 14745}, {-0.45L, -14745}, {-1, -32768}, {0.99998L, 32767}, {1 / 65535.0L, 0},
    };
    for (const auto& [Value, Expected] : Cases) {
        std::int16_t Dest = 42;
        SCOPED_TRACE(static_cast<double>(Value));
        EXPECT_TRUE(StoreSample16(Dest, Value));
        EXPECT_EQ(Dest, Expected);
    }
}

// The limit applies to the rounded level, not to ±1. At 16 bits 1.0 scales to 32767.5, which
// rounds to 32768 and does not fit, though 8 bits accept it. The preset 42 shows that a rejected
// store leaves the destination alone.
TEST(Samples, StoresRejectWhatDoesNotFitWithoutWriting) {
    const long double NaN = std::numeric_limits<long double>::quiet_NaN();
    const long double Inf = std::numeric_limits<long double>::infinity();
    for (long double Value : {1.0L, 1.0001L, -1.0001L, 2.0L, NaN, Inf, -Inf}) {
        std::int16_t Dest16 = 42;
        SCOPED_TRACE(static_cast<double>(Value));
        EXPECT_FALSE(StoreSample16(Dest16, Value));
        EXPECT_EQ(Dest16, 42);
    }
    // 1.0040 gives 2.0040 · 127.5 = 255.51, which rounds to 256, one past the top level.
    for (long double Value : {1.0040L, -1.0040L, 3.0L, NaN, Inf, -Inf}) {
        std::uint8_t Dest8 = 42;
        SCOPED_TRACE(static_cast<double>(Value));
        EXPECT_FALSE(StoreSample8(Dest8, Value));
        EXPECT_EQ(Dest8, 42);
    }
}

// The byte range maps onto -1 to 1 exactly, with no level at zero: 128 reads as 128 / 127.5 - 1 =
// 0.0039. The 16-bit range has an exact zero, but -32768 reads slightly below -1.
TEST(Samples, ReadMapsTheFullRange) {
    const std::uint8_t Bytes[] = {0, 255, 128};
    EXPECT_EQ(ReadSample8(&Bytes[0]), -1.0L);
    EXPECT_EQ(ReadSample8(&Bytes[1]), 1.0L);
    EXPECT_NEAR(static_cast<double>(ReadSample8(&Bytes[2])), 0.0039216, 1e-7);
    const std::int16_t Words[] = {-32768, 32767, 0};
    EXPECT_NEAR(static_cast<double>(ReadSample16(&Words[0])), -1.0000153, 1e-7);
    EXPECT_NEAR(static_cast<double>(ReadSample16(&Words[1])), 0.9999847, 1e-7);
    EXPECT_EQ(ReadSample16(&Words[2]), 0.0L);
}

TEST(Samples, StoreThenReadIsTheNearestLevel) {
    // The odd step of 97 samples both even and odd levels. The first, -32768, reads as -1.0000153,
    // so the store must accept values just below -1.
    for (int Level = -32768; Level <= 32767; Level += 97) {
        const std::int16_t Source = static_cast<std::int16_t>(Level);
        std::int16_t Dest = 0;
        ASSERT_TRUE(StoreSample16(Dest, ReadSample16(&Source)));
        EXPECT_EQ(Dest, Level);
    }
    for (int Level = 0; Level <= 255; ++Level) {
        const std::uint8_t Source = static_cast<std::uint8_t>(Level);
        std::uint8_t Dest = 0;
        ASSERT_TRUE(StoreSample8(Dest, ReadSample8(&Source)));
        EXPECT_EQ(Dest, Level);
    }
}

}  // namespace
