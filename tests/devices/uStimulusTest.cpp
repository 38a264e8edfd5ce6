/*
 * Checks the builders that compute looping playback tables and the function that converts such a
 * table into the sample bytes of a playback buffer. A builder receives a target made from a
 * Device, stores the table and its length there and then calls the open callback; a failure leaves
 * one log line and no open. The FillBuffer tests take a table from Trapezium or write one by hand,
 * then read the raw bytes back through Buffer. No Device is shared between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "uStimulus.h"

namespace {

// The device side of the builders: its state, its table and its log.
struct Device {
    bool Active = false;
    std::uint16_t Channels = 2;
    std::uint32_t Sampling = 44100;
    TDataMatrix Signal;
    // Starts at a length that none of the building tests expects, so a builder that forgets to set
    // it is noticed.
    std::int32_t BufferLength = 1024;
    TLogSource Log;
    std::vector<std::string> Lines;
    int Opened = 0;

    Device() {
        Log.LogName = "WaveOut";
        // The sign in front of the text keeps the Ok flag, so one string comparison checks both.
        // The lambda holds this, so a copied Device would still log into the original.
        Log.OnMessage = [this](const std::string& Text, bool Ok) {
            Lines.push_back((Ok ? "+" : "-") + Text);
        };
    }
    // Hands the builders this device's own state: the tests read Signal, BufferLength and Opened
    // here after the call. The open callback only counts, so nothing is really opened. The target
    // must not outlive the Device.
    TStimulusTarget Target() {
        return {Active, Channels, Sampling, Signal, BufferLength, Log, [this] { ++Opened; }};
    }
};

// The cases sit on both sides of each step: 2048 samples below 75000 Hz, 4096 from there up to and
// including 150000 Hz, and 8192 above.
TEST(MultiSin, TableLengthFollowsTheSamplingRate) {
    const std::pair<std::uint32_t, std::int32_t> Cases[] = {
        {11025, 2048}, {48000, 2048},  {74999, 2048},  {75000, 4096},
        {96000, 4096}, {150000, 4096}, {150001, 8192}, {192000, 8192},
    };
    for (const auto& [Sampling, Length] : Cases) {
        Device Out;
        Out.Sampling = Sampling;
        MultiSin(Out.Target(), 9, 1, 1024);
        SCOPED_TRACE(Sampling);
        EXPECT_EQ(Out.BufferLength, Length);
        ASSERT_EQ(Out.Signal.size(), 2u);
        EXPECT_EQ(Out.Signal[0].size(), static_cast<std::size_t>(Length));
        EXPECT_EQ(Out.Signal[1], Out.Signal[0]);
        EXPECT_EQ(Out.Opened, 1);
        EXPECT_TRUE(Out.Lines.empty());
    }
}

TEST(MultiSin, MeasurementTableIsOddSymmetricWithPeaksAtTheLevel) {
    Device Out;
    Out.Channels = 1;
    MultiSin(Out.Target(), 9, 1, 1024);
    ASSERT_EQ(Out.Signal.size(), 1u);
    const TDataVector& Table = Out.Signal[0];
    ASSERT_EQ(Table.size(), 2048u);
    long double Max = Table[0], Min = Table[0];
    for (long double Sample : Table) {
        Max = std::max(Max, Sample);
        Min = std::min(Min, Sample);
    }
    EXPECT_NEAR(static_cast<double>(Max), 0.45, 1e-15);
    EXPECT_NEAR(static_cast<double>(Min), -0.45, 1e-12);
    EXPECT_EQ(Table[0], 0.0L);
    // With i up to 1023, 2 * i ends at 2046 and 1023 - i ends at 0, so both indexes stay inside
    // the 2048 samples.
    for (std::size_t i = 0; i < 1024; ++i) {
        // Doubling the index moves every tone up an octave; the top one
        // (1024/1023 cycles per sample) aliases onto the lowest.
        ASSERT_NEAR(static_cast<double>(Table[2 * i]), static_cast<double>(Table[i]), 1e-12) << i;
        // The divisor 1023 makes each tone odd about sample 1023.
        ASSERT_NEAR(static_cast<double>(Table[1023 - i]), -static_cast<double>(Table[i]), 1e-12) << i;
    }
    // Each tone's amplitude is 0.45 over the unscaled peak 4.6234.
    long double Unscaled = 0;
    // Rebuilds sample 7 independently as a sum of ten octave tones, with 1 to 512 cycles per 1023
    // samples. The floating-point factor comes first, so the division by 1023 is not an integer
    // one.
    for (int g = 0; g <= 9; ++g)
        Unscaled += std::sin(2 * std::numbers::pi_v<long double> * (1 << g) * 7 / 1023);
    EXPECT_NEAR(static_cast<double>(Table[7] / Unscaled), 0.45 / 4.6234, 1e-5);
}

// A highest tone index of -1 leaves no tone to sum. The failure is reported only after the length
// and the table have been stored.
TEST(MultiSin, NoToneFailsWithoutOpening) {
    Device Out;
    MultiSin(Out.Target(), -1, 1, 1024);
    EXPECT_EQ(Out.Lines, (std::vector<std::string>{"-WaveOut: Exception in MultiSin"}));
    EXPECT_EQ(Out.Opened, 0);
    // What was built stays: the length and an all-zero table.
    EXPECT_EQ(Out.BufferLength, 2048);
    ASSERT_EQ(Out.Signal.size(), 2u);
    for (long double Sample : Out.Signal[0]) ASSERT_EQ(Sample, 0.0L);
}

TEST(MultiSin, NoChannelFailsWithoutOpening) {
    Device Out;
    Out.Channels = 0;
    MultiSin(Out.Target(), 9, 1, 1024);
    EXPECT_EQ(Out.Lines, (std::vector<std::string>{"-WaveOut: Exception in MultiSin"}));
    EXPECT_EQ(Out.Opened, 0);
}

// Ramp and Plateau are durations in seconds; R and P are the expected sample counts of one slope
// and one plateau. At 44100 Hz, 0.0001 s is 4.41 samples, so R is 4, and 0.001 s is 44.1, so P is
// 44.
struct TrapeziumCase {
    std::uint32_t Sampling;
    long double Ramp, Plateau;
    std::int32_t R, P;
};

// The 64 Hz cases divide by a power of two, so products such as 2.5 are exact and really land on
// the half. A slope keeps at least one sample, while a plateau may have none.
TEST(Trapezium, SlopeAndPlateauLengthsRoundHalvesToEven) {
    const TrapeziumCase Cases[] = {
        {44100, 0.0001L, 0.001L, 4, 44},    {48000, 0.0001L, 0.001L, 5, 48}, {11025, 0.0001L, 0.001L, 1, 11},
        {192000, 0.0001L, 0.001L, 19, 192}, {64, 1.40625L / 64, 0, 1, 0},  // below 1.5 samples: one per slope
        {64, 0.5L / 64, 0.5L / 64, 1, 0},  // raised to 1; half a plateau sample is none
        {64, 2.5L / 64, 1, 2, 64},         // 2.5 rounds to 2
        {64, 3.5L / 64, 1, 4, 64},         // 3.5 rounds to 4
        {45, 1 / 45.0L, 0.5L, 1, 22},      // 22.5 rounds to 22
    };
    for (const TrapeziumCase& Case : Cases) {
        Device Out;
        Out.Sampling = Case.Sampling;
        Trapezium(Out.Target(), Case.Ramp, Case.Plateau);
        SCOPED_TRACE(static_cast<double>(Case.Sampling * Case.Ramp));
        // A period is a rising slope, a high plateau, a falling slope and a low plateau: 2 * 4 + 2
        // * 44 = 96 samples in the first case.
        EXPECT_EQ(Out.BufferLength, 2 * Case.R + 2 * Case.P);
        ASSERT_EQ(Out.Signal.size(), 2u);
        ASSERT_EQ(Out.Signal[0].size(), static_cast<std::size_t>(Out.BufferLength));
        EXPECT_EQ(Out.Signal[1], Out.Signal[0]);
        // Each slope ends at the level it climbs to.
        EXPECT_NEAR(static_cast<double>(Out.Signal[0][Case.R - 1]), 0.45, 1e-18);
        // The falling slope ends after both slopes and one plateau: index 2 * 4 + 44 - 1 = 51 in
        // the first case. With R = 1 and P = 0 the table is just two samples, 0.45 and -0.45.
        EXPECT_NEAR(static_cast<double>(Out.Signal[0][2 * Case.R + Case.P - 1]), -0.45, 1e-18);
        EXPECT_EQ(Out.Opened, 1);
    }
}

TEST(Trapezium, CalibrationTableAt44100) {
    Device Out;
    Trapezium(Out.Target(), 0.0001L, 0.001L);
    // Four steps cover the 0.9 from -0.45 to 0.45, so each is 0.225. The slope starts one step
    // above -0.45 because the loop's last sample already holds that level.
    TDataVector Expected{-0.225L, 0, 0.225L, 0.45L};
    Expected.insert(Expected.end(), 44, 0.45L);
    Expected.insert(Expected.end(), {0.225L, 0, -0.225L, -0.45L});
    Expected.insert(Expected.end(), 44, -0.45L);
    ASSERT_EQ(Out.Signal[0].size(), 96u);
    for (std::size_t i = 0; i < Expected.size(); ++i)
        EXPECT_NEAR(static_cast<double>(Out.Signal[0][i]), static_cast<double>(Expected[i]), 1e-18) << i;
}

TEST(Trapezium, UnusableDurationsFailWithoutOpening) {
    const long double NaN = std::numeric_limits<long double>::quiet_NaN();
    // A negative plateau, a plateau that is not a number, and a slope of about 4.4e34 samples, far
    // beyond the 32-bit buffer length.
    const std::pair<long double, long double> Cases[] = {{0.0001L, -0.001L}, {0.0001L, NaN}, {1e30L, 0.001L}};
    for (const auto& [Ramp, Plateau] : Cases) {
        Device Out;
        Trapezium(Out.Target(), Ramp, Plateau);
        EXPECT_EQ(Out.Lines, (std::vector<std::string>{"-WaveOut: Exception in Trapezium."}));
        EXPECT_EQ(Out.Opened, 0);
    }
}

TEST(LoopTable, EveryChannelPlaysTheTableAsOneBuffer) {
    Device Out;
    Out.Channels = 3;
    const TDataVector Table = {0.1L, -0.2L, 0.3L, 0.45L, -0.45L};
    LoopTable(Out.Target(), Table);
    EXPECT_EQ(Out.Signal, (TDataMatrix{Table, Table, Table}));
    EXPECT_EQ(Out.BufferLength, 5);
    EXPECT_EQ(Out.Opened, 1);
    EXPECT_TRUE(Out.Lines.empty());
    // An empty table, or no channel, fails without opening.
    for (const std::uint16_t Channels : {std::uint16_t{2}, std::uint16_t{0}}) {
        Device Bad;
        Bad.Channels = Channels;
        // Each pass has a single fault: two channels with an empty table, then a good table with
        // no channel.
        LoopTable(Bad.Target(), Channels == 0 ? Table : TDataVector());
        EXPECT_EQ(Bad.Opened, 0);
        EXPECT_EQ(Bad.Lines, (std::vector<std::string>{"-WaveOut: Exception in LoopTable"}));
    }
}

TEST(Builders, DoNothingWhilePlaying) {
    Device Out;
    Out.Active = true;
    Out.Signal = {{0.1L}, {0.1L}};
    MultiSin(Out.Target(), 9, 1, 1024);
    Trapezium(Out.Target(), 0.0001L, 0.001L);
    // This call logs an exception on an idle device, so the empty log below shows that the Active
    // check comes before any other failure.
    MultiSin(Out.Target(), -1, 1, 1024);
    LoopTable(Out.Target(), {0.2L, -0.2L});
    EXPECT_EQ(Out.Signal, (TDataMatrix{{0.1L}, {0.1L}}));
    EXPECT_EQ(Out.BufferLength, 1024);
    EXPECT_EQ(Out.Opened, 0);
    EXPECT_TRUE(Out.Lines.empty());
}

// A playback buffer of the device's format for its current table.
struct Buffer {
    std::vector<char> Data;
    platform::WAVEHDR Header{};
    // The 0x5A fill makes bytes that were never written recognisable. Header points into Data, so
    // a copy of this object would still refer to the original's storage.
    Buffer(std::size_t Bytes) : Data(Bytes, '\x5A') {
        Header.lpData = Data.data();
        Header.dwBufferLength = static_cast<platform::DWORD>(Bytes);
    }
    // Index counts samples of type T, not bytes or frames. Copying the bytes out avoids reading
    // the char storage through a pointer of another type.
    template <typename T>
    T At(std::size_t Index) const {
        T Value;
        std::memcpy(&Value, Data.data() + Index * sizeof(T), sizeof(T));
        return Value;
    }
};

TEST(FillBuffer, EightBitFramesAreInterleavedAndCarryTheWholeTable) {
    Device Out;
    Trapezium(Out.Target(), 0.0001L, 0.001L);
    Buffer Play(96 * 2);
    ASSERT_TRUE(FillBuffer(Play.Header, Out.Signal, Out.BufferLength, 2, 8, Out.Log));
    // The expected bytes fit (x + 1) * 127.5, rounded: 0.45 gives 184.875, so 185; -0.45 gives
    // 70.125, so 70; silence lies at 128.
    std::vector<std::uint8_t> Expected{99, 128, 156, 185};
    Expected.insert(Expected.end(), 44, 185);
    Expected.insert(Expected.end(), {156, 128, 99, 70});
    Expected.insert(Expected.end(), 44, 70);
    for (std::size_t s = 0; s < 96; ++s) {
        // Frame s holds its two channels side by side, at bytes 2s and 2s + 1.
        ASSERT_EQ(Play.At<std::uint8_t>(2 * s), Expected[s]) << s;
        ASSERT_EQ(Play.At<std::uint8_t>(2 * s + 1), Expected[s]) << s;
    }
    EXPECT_TRUE(Out.Lines.empty());
}

TEST(FillBuffer, SixteenBitMonoFramesAreOneSampleWide) {
    Device Out;
    Out.Channels = 1;
    Trapezium(Out.Target(), 0.0001L, 0.001L);
    Buffer Play(96 * 2);
    ASSERT_TRUE(FillBuffer(Play.Header, Out.Signal, Out.BufferLength, 1, 16, Out.Log));
    EXPECT_EQ(Play.At<std::int16_t>(1), 0);
    // Index 3 ends the rising slope, 47 the high plateau, 51 the falling slope and 95 the table.
    // The value fits a scale of 32767.5: 0.45 gives 14745.375, rounded to 14745.
    EXPECT_EQ(Play.At<std::int16_t>(3), 14745);
    EXPECT_EQ(Play.At<std::int16_t>(47), 14745);
    EXPECT_EQ(Play.At<std::int16_t>(51), -14745);
    EXPECT_EQ(Play.At<std::int16_t>(95), -14745);
}

TEST(FillBuffer, UnrepresentableValueStopsTheFillWithItsIndex) {
    const long double NaN = std::numeric_limits<long double>::quiet_NaN();
    for (long double Bad : {1.0L, -1.01L, NaN}) {
        Device Out;
        Out.BufferLength = 8;
        Out.Signal.assign(2, TDataVector(8, 0.25L));
        // The bad value sits in the second channel of frame 5, so the first channel of that frame
        // is still written. The logged index counts frames, not interleaved samples.
        Out.Signal[1][5] = Bad;
        Buffer Play(8 * 2 * 2);
        EXPECT_FALSE(FillBuffer(Play.Header, Out.Signal, Out.BufferLength, 2, 16, Out.Log));
        EXPECT_EQ(Out.Lines,
                  (std::vector<std::string>{"-WaveOut: Error of copy data to header: Count=8, Index=5"}));
        // Nothing wrapped reaches the buffer: the bad sample and all after it stay unwritten.
        EXPECT_EQ(Play.At<std::int16_t>(2 * 5), 8192);
        // Both bytes still carry the fill pattern from Buffer's constructor.
        EXPECT_EQ(Play.At<std::int16_t>(2 * 5 + 1), 0x5A5A);
    }
    // +1.0 fits eight bits.
    Device Out;
    Out.BufferLength = 2;
    Out.Signal = {{1.0L, -1.0L}};
    Buffer Play(2);
    EXPECT_TRUE(FillBuffer(Play.Header, Out.Signal, Out.BufferLength, 1, 8, Out.Log));
    EXPECT_EQ(Play.At<std::uint8_t>(0), 255);
    EXPECT_EQ(Play.At<std::uint8_t>(1), 0);
}

TEST(FillBuffer, TableOrBufferTooShortFailsInsteadOfOverrunning) {
    Device Out;
    Out.BufferLength = 4;
    // The second channel is one sample short, so frames 0 to 2 can be filled and the fill fails at
    // index 3.
    Out.Signal = {TDataVector(4, 0.1L), TDataVector(3, 0.1L)};
    Buffer Wide(4 * 2 * 2);
    EXPECT_FALSE(FillBuffer(Wide.Header, Out.Signal, Out.BufferLength, 2, 16, Out.Log));
    Out.Signal[1].resize(4, 0.1L);
    // Four frames of two 16-bit channels need 16 bytes. With 15, the first three frames take 12
    // bytes and the last one no longer fits, hence index 3 again.
    Buffer Small(4 * 2 * 2 - 1);
    EXPECT_FALSE(FillBuffer(Small.Header, Out.Signal, Out.BufferLength, 2, 16, Out.Log));
    // The format asks for more channels than the table holds.
    EXPECT_FALSE(FillBuffer(Wide.Header, {TDataVector(4, 0.1L)}, Out.BufferLength, 2, 16, Out.Log));
    EXPECT_EQ(Out.Lines,
              (std::vector<std::string>{"-WaveOut: Error of copy data to header: Count=4, Index=3",
                                        "-WaveOut: Error of copy data to header: Count=4, Index=3",
                                        "-WaveOut: Error of copy data to header: Count=4, Index=0"}));
}

}  // namespace
