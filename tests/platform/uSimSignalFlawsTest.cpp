// The virtual bench's signal flaws: hum, a clock offset of the capture
// against the playback, and converter harmonics.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "uSimBench.h"
#include "uSimCard.h"
#include "uSimRig.h"

namespace {

using namespace platform::sim;
using namespace rig;
using TZ = std::complex<long double>;

// A loop of 4800 frames at 48000 Hz: 10 Hz per bin.
constexpr DWORD Rate = 48000, Period = 4800;
constexpr long double Pi = std::numbers::pi_v<long double>;

long double Db(long double Db) { return std::pow(10.0L, Db / 20); }

// The card looping one tone of Amplitude on bin Bin of the period, in the
// calibration wiring (both inputs at the driven end), and captures of it.
class Flaws : public ::testing::Test {
  protected:
    TSimCard Card{TClockMode::Virtual};
    TNotices Notices;
    WAVEFORMATEX F = Format(Rate);
    TBuffer Loop{Period, F};
    HWAVEOUT Out = 0;

    ~Flaws() override {
        if (Out == 0) return;
        waveOutReset(Out);
        waveOutUnprepareHeader(Out, &Loop.Header, sizeof(WAVEHDR));
        waveOutClose(Out);
        ProcessMessages();
    }

    void PlayTone(DWORD Bin, long double Amplitude) {
        Card.Bench().SetFixture(TFixture::Calibration);
        for (DWORD I = 0; I < Period; ++I) Put16(Loop, I, 2, Amplitude * std::cos(2 * Pi * Bin * I / Period));
        ASSERT_EQ(waveOutOpen(&Out, Card.OutputDeviceId(), &F, Notices.Target, 0, CALLBACK_WINDOW), 0u);
        Loop.Header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
        Loop.Header.dwLoops = 0xFFFFFFFF;
        ASSERT_EQ(waveOutPrepareHeader(Out, &Loop.Header, sizeof(WAVEHDR)), 0u);
        ASSERT_EQ(waveOutWrite(Out, &Loop.Header, sizeof(WAVEHDR)), 0u);
    }

    TBuffer Capture(DWORD Frames) { return CaptureFrames(Card, Notices, F, Frames); }
};

// Bin K of block Block (Period frames) of one channel, scaled to the
// amplitude of a tone on it.
TZ BinOf(const TBuffer& B, unsigned Channel, DWORD K, DWORD Block = 0) {
    TZ Sum = 0;
    for (DWORD I = 0; I < Period; ++I)
        Sum += B.Sample(Block * Period + I, Channel) * std::polar(1.0L, -2 * Pi * K * I / Period);
    return Sum * (2.0L / Period);
}

}  // namespace

TEST_F(Flaws, NoneOnTheIdealOrTheRealisticBench) {
    for (const TImperfections& I : {TImperfections(), TImperfections::Realistic()}) {
        EXPECT_EQ(I.HumLevel, 0);
        EXPECT_EQ(I.ClockPpm, 0);
        for (unsigned c = 0; c < 2; ++c) EXPECT_EQ(I.Harmonic2[c] + I.Harmonic3[c], 0);
    }
}

TEST_F(Flaws, HumIsASineOfItsLevelOnBothInputs) {
    for (const long double Hz : {50.0L, 60.0L}) {
        TImperfections I;
        I.HumLevel = Db(-35);
        I.HumHz = Hz;
        Card.Bench().SetImperfections(I);
        // Without a loop playing, and in two blocks one after the other: the
        // hum runs on without a seam.
        const TBuffer B = Capture(2 * Period);
        const auto Bin = static_cast<DWORD>(Hz / 10);
        for (unsigned c = 0; c < 2; ++c)
            for (DWORD Block = 0; Block < 2; ++Block) {
                EXPECT_NEAR(static_cast<double>(20 * std::log10(std::abs(BinOf(B, c, Bin, Block)))), -35,
                            0.01);
                EXPECT_LT(std::abs(BinOf(B, c, 2 * Bin, Block)), Db(-90));
            }
        EXPECT_LT(std::abs(BinOf(B, 0, Bin, 1) - BinOf(B, 0, Bin, 0)), Db(-80)) << Hz;
    }
}

TEST_F(Flaws, ClockOffsetTurnsTheToneFromBlockToBlock) {
    // A capture clock fast by ε sees the 1 kHz tone at 1000/(1 + ε) Hz: it
    // turns by 2π·100·(1/(1 + ε) − 1) per block of 4800 frames.
    PlayTone(100, 0.5L);
    for (const long double Ppm : {-150.0L, 100.0L, 500.0L}) {
        TImperfections I;
        I.ClockPpm = Ppm;
        Card.Bench().SetImperfections(I);
        const TBuffer B = Capture(6 * Period);
        const long double Expected = 2 * Pi * 100 * (1 / (1 + Ppm * 1e-6L) - 1);
        for (DWORD Block = 1; Block < 6; ++Block) {
            const long double Turn = std::arg(BinOf(B, 0, 100, Block) / BinOf(B, 0, 100, Block - 1));
            EXPECT_NEAR(static_cast<double>(Turn / Expected), 1, 0.005) << Ppm << " ppm, block " << Block;
        }
        // The level stays the tone's: 0.5 less what the tone's move off its
        // bin costs, sin(πd)/(πd) for d = 100·ε bins.
        const long double d = 100 * Ppm * 1e-6L / (1 + Ppm * 1e-6L);
        EXPECT_NEAR(static_cast<double>(std::abs(BinOf(B, 1, 100, 2))),
                    static_cast<double>(0.5L * std::sin(Pi * d) / (Pi * d)), 1e-4);
    }
}

TEST_F(Flaws, ConverterHarmonicsComeOutAsSetPerInput) {
    // v + a2·v² + a3·v³ on a tone of amplitude A: the 2nd harmonic is
    // a2·A²/2 and the 3rd a3·A³/4, so with a2 = 2·h2 and a3 = 4·h3 they
    // lie h2·A and h3·A² below the tone: at full scale h2 and h3 themselves.
    const long double A = 0.9L;
    PlayTone(100, A);
    TImperfections I;
    I.Harmonic2[0] = Db(-70);
    I.Harmonic3[0] = Db(-70);
    I.Harmonic2[1] = Db(-60);
    Card.Bench().SetImperfections(I);
    const TBuffer B = Capture(Period);
    const long double Second[2] = {Db(-70) * A, Db(-60) * A};
    const long double Third[2] = {Db(-70) * A * A, 0};
    for (unsigned c = 0; c < 2; ++c) {
        const long double Tone = std::abs(BinOf(B, c, 100));
        EXPECT_NEAR(static_cast<double>(std::abs(BinOf(B, c, 200)) / Tone), static_cast<double>(Second[c]),
                    0.02 * static_cast<double>(Second[c]))
            << c;
        EXPECT_NEAR(static_cast<double>(std::abs(BinOf(B, c, 300)) / Tone), static_cast<double>(Third[c]),
                    0.05 * static_cast<double>(Db(-70)))
            << c;
    }
}
