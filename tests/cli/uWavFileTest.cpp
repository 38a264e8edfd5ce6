/*
 * Checks the WAV block reader and the 16-bit WAV writer. A ramp written through TWavWriter16 comes
 * back block by block through TWavBlockReader, and files made with libsndfile hold every 16-bit or
 * 8-bit code once per channel. The expected samples come from ReadSample16 and ReadSample8, so the
 * comparisons are exact, without a tolerance. The writer is told its frame count on opening, then
 * fed, then finished; the last test breaks that promise.
 */
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "uCommon.h"
#include "uWavFile.h"

namespace {

// A ramp of Frames 16-bit frames, the right channel the negated left one.
std::string WriteRamp(std::size_t Frames) {
    const std::string Path = ::testing::TempDir() + "tarvik-ramp-" + std::to_string(getpid()) + ".wav";
    std::vector<std::int16_t> Samples(2 * Frames);
    for (std::size_t i = 0; i < Frames; ++i) {
        // At most 29999, within 16 bits. With 20000 frames the ramp never wraps, so each frame has
        // its own value and a lost or repeated one shows.
        Samples[2 * i] = static_cast<std::int16_t>(i % 30000);
        Samples[2 * i + 1] = static_cast<std::int16_t>(-static_cast<int>(i % 30000));
    }
    TWavWriter16 File;
    std::string Error;
    // The chain stops at the first step that fails, so Error is that step's.
    EXPECT_TRUE(File.Open(Path, 48000, 2, Frames, Error) && File.Write(Samples.data(), Frames, Error) &&
                File.Finish(Error))
        << Error;
    return Path;
}

// Blocks shorter and longer than the reader's own chunks follow each other
// without a gap; the rest that makes no whole block is counted, not returned.
TEST(WavBlockReader, YieldsConsecutiveBlocksAndCountsTheRest) {
    constexpr std::size_t Frames = 20000;
    const std::string Path = WriteRamp(Frames);
    // Of 20000 frames, blocks of 1000 leave no rest, 4096 leaves 3616, 4097 leaves 3612 and 9000
    // leaves 2000.
    for (const std::size_t Length : {1000u, 4096u, 4097u, 9000u}) {
        SCOPED_TRACE(Length);
        TWavBlockReader Reader;
        std::string Error;
        ASSERT_TRUE(Reader.Open(Path, Error)) << Error;
        EXPECT_EQ(Reader.Sampling(), 48000u);
        EXPECT_EQ(Reader.Frames(), Frames);
        TDataMatrix Block;
        std::size_t Start = 0;
        while (Reader.Next(Block, Length, Error)) {
            ASSERT_EQ(Block.size(), 2u);
            ASSERT_EQ(Block[0].size(), Length);
            for (std::size_t i = 0; i < Length; ++i) {
                const auto Left = static_cast<std::int16_t>((Start + i) % 30000);
                const auto Right = static_cast<std::int16_t>(-Left);
                ASSERT_EQ(Block[0][i], ReadSample16(&Left)) << Start + i;
                ASSERT_EQ(Block[1][i], ReadSample16(&Right)) << Start + i;
            }
            Start += Length;
        }
        // Next returns false at the end as well as on failure; the empty Error tells the two
        // apart.
        EXPECT_TRUE(Error.empty()) << Error;
        EXPECT_EQ(Start, Frames / Length * Length);
        EXPECT_EQ(Reader.FramesRead(), Frames);
        EXPECT_FALSE(Reader.Next(Block, Length, Error)) << "the end stays the end";
    }
    std::filesystem::remove(Path);
}

// Every value a file of 16 or 8 bits can hold reads as the capture device
// reads it, the right channel running the other way.
TEST(WavBlockReader, EveryValueOfNarrowFilesReadsAsTheDeviceReadsIt) {
    const std::string Path = ::testing::TempDir() + "tarvik-values-" + std::to_string(getpid()) + ".wav";
    for (const int Subtype : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_U8}) {
        SCOPED_TRACE(Subtype);
        const int Values = Subtype == SF_FORMAT_PCM_16 ? 65536 : 256;
        std::vector<int> Frames(2 * static_cast<std::size_t>(Values));
        for (int v = 0; v < Values; ++v) {
            // As 32-bit values, which libsndfile scales to the file's width.
            const int Shift = Subtype == SF_FORMAT_PCM_16 ? 16 : 24;
            // The left channel climbs from the lowest code to the highest: at 16 bits v = 0 gives
            // -32768 << 16, the smallest int. The shift is done unsigned because v - Values / 2 is
            // negative in the first half.
            Frames[2 * v] = static_cast<int>(static_cast<std::uint32_t>(v - Values / 2) << Shift);
            Frames[2 * v + 1] = static_cast<int>(static_cast<std::uint32_t>(Values / 2 - 1 - v) << Shift);
        }
        SF_INFO Info{};
        Info.samplerate = 48000;
        Info.channels = 2;
        Info.format = SF_FORMAT_WAV | Subtype;
        SNDFILE* File = sf_open(Path.c_str(), SFM_WRITE, &Info);
        ASSERT_NE(File, nullptr) << sf_strerror(nullptr);
        // Counts frames, not single samples, so Values is right here although the buffer holds
        // twice as many.
        ASSERT_EQ(sf_writef_int(File, Frames.data(), Values), Values);
        sf_close(File);

        TWavBlockReader Reader;
        std::string Error;
        ASSERT_TRUE(Reader.Open(Path, Error)) << Error;
        TDataMatrix Block;
        ASSERT_TRUE(Reader.Next(Block, static_cast<std::size_t>(Values), Error)) << Error;
        for (int v = 0; v < Values; ++v) {
            long double Want[2];
            if (Subtype == SF_FORMAT_PCM_16) {
                const auto Left = static_cast<std::int16_t>(v - Values / 2);
                const auto Right = static_cast<std::int16_t>(Values / 2 - 1 - v);
                Want[0] = ReadSample16(&Left);
                Want[1] = ReadSample16(&Right);
            } else {
                // Eight-bit WAV samples are unsigned with 128 as zero: the v - 128 written above
                // is stored as v, and 127 - v as 255 - v.
                const auto Left = static_cast<std::uint8_t>(v), Right = static_cast<std::uint8_t>(255 - v);
                Want[0] = ReadSample8(&Left);
                Want[1] = ReadSample8(&Right);
            }
            ASSERT_EQ(Block[0][static_cast<std::size_t>(v)], Want[0]) << v;
            ASSERT_EQ(Block[1][static_cast<std::size_t>(v)], Want[1]) << v;
        }
    }
    std::filesystem::remove(Path);
}

TEST(WavWriter16, RefusesFramesOtherThanAnnounced) {
    const std::string Path = ::testing::TempDir() + "tarvik-count-" + std::to_string(getpid()) + ".wav";
    const std::vector<std::int16_t> Samples(20, 0);
    std::string Error;
    TWavWriter16 Short;
    // Ten frames are announced and nine come: Finish has to fail, name the one that is missing and
    // leave no file, and the writer takes no more frames after that.
    ASSERT_TRUE(Short.Open(Path, 48000, 2, 10, Error));
    ASSERT_TRUE(Short.Write(Samples.data(), 9, Error));
    EXPECT_FALSE(Short.Finish(Error));
    EXPECT_EQ(Error, "Can not write " + Path + ": 1 of its frames did not come");
    EXPECT_FALSE(Short.Write(Samples.data(), 2, Error));
    EXPECT_FALSE(std::filesystem::exists(Path));

    TWavWriter16 Huge;
    // 2^30 frames of 4 bytes are 4294967296 bytes, one more than a 32-bit size in a WAV header can
    // hold.
    EXPECT_FALSE(Huge.Open(Path, 192000, 2, 1ull << 30, Error));
    EXPECT_EQ(Error, "Can not write " + Path + ": 1073741824 frames do not fit a WAV file");
}

}  // namespace
