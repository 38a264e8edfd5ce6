#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "uSimBench.h"
#include "uSimCard.h"
#include "uSimRig.h"

using namespace platform;
using namespace platform::sim;
using namespace rig;
using Z = std::complex<long double>;

namespace {

constexpr long double Pi = std::numbers::pi_v<long double>;
constexpr DWORD Rate = 48000;
constexpr DWORD Period = 4800;  // the loop: two buffers of 2400 frames

// The card playing a periodic signal in a loop of two buffers, and a capture
// of whole periods from it.
class Bench : public ::testing::Test {
  protected:
    TSimCard Card{TClockMode::Virtual};
    TNotices Notices;
    WAVEFORMATEX F = Format(Rate);
    TBuffer First{Period / 2, F}, Second{Period / 2, F};
    HWAVEOUT Out = 0;

    ~Bench() override {
        if (Out == 0) return;
        waveOutReset(Out);
        waveOutUnprepareHeader(Out, &First.Header, sizeof(WAVEHDR));
        waveOutUnprepareHeader(Out, &Second.Header, sizeof(WAVEHDR));
        waveOutClose(Out);
        ProcessMessages();
    }

    void Play(const std::function<long double(DWORD)>& Signal, const WAVEFORMATEX& With) {
        for (DWORD I = 0; I < Period / 2; ++I) {
            Put16(First, I, 2, Signal(I));
            Put16(Second, I, 2, Signal(I + Period / 2));
        }
        ASSERT_EQ(waveOutOpen(&Out, Card.OutputDeviceId(), &With, Notices.Target, 0, CALLBACK_WINDOW), 0u);
        First.Header.dwFlags = WHDR_BEGINLOOP;
        First.Header.dwLoops = 0xFFFFFFFF;
        Second.Header.dwFlags = WHDR_ENDLOOP;
        for (TBuffer* B : {&First, &Second}) {
            ASSERT_EQ(waveOutPrepareHeader(Out, &B->Header, sizeof(WAVEHDR)), 0u);
            ASSERT_EQ(waveOutWrite(Out, &B->Header, sizeof(WAVEHDR)), 0u);
        }
    }
    void PlayTones(std::vector<DWORD> Bins, long double Amplitude = 0.25L) {
        Play(
            [=](DWORD I) {
                long double Sum = 0;
                for (DWORD K : Bins) Sum += Amplitude * std::sin(2 * Pi * K * I / Period);
                return Sum;
            },
            F);
    }

    // Records Frames frames (after Skip frames of the running loop).
    TBuffer Capture(DWORD Frames, const WAVEFORMATEX& With, DWORD Skip = 0) {
        TBuffer B(Frames, With);
        HWAVEIN In = 0;
        EXPECT_EQ(waveInOpen(&In, Card.InputDeviceId(), &With, Notices.Target, 0, CALLBACK_WINDOW), 0u);
        Card.AdvanceFrames(Skip);
        EXPECT_EQ(waveInPrepareHeader(In, &B.Header, sizeof(WAVEHDR)), 0u);
        EXPECT_EQ(waveInAddBuffer(In, &B.Header, sizeof(WAVEHDR)), 0u);
        EXPECT_EQ(waveInStart(In), 0u);
        Card.AdvanceFrames(Frames);
        EXPECT_EQ(B.Header.dwBytesRecorded, B.Header.dwBufferLength);
        EXPECT_EQ(waveInReset(In), 0u);
        EXPECT_EQ(waveInUnprepareHeader(In, &B.Header, sizeof(WAVEHDR)), 0u);
        EXPECT_EQ(waveInClose(In), 0u);
        ProcessMessages();
        return B;
    }
    TBuffer Capture() { return Capture(Period, F); }
};

// Bin K of one channel of a captured period.
Z BinOf(const TBuffer& B, unsigned Channel, DWORD K, DWORD N = Period) {
    Z Sum = 0;
    for (DWORD I = 0; I < N; ++I) Sum += B.Sample(I, Channel) * std::polar(1.0L, -2 * Pi * K * I / N);
    return Sum;
}

long double MeanOf(const TBuffer& B, unsigned Channel, DWORD N = Period) {
    long double Sum = 0;
    for (DWORD I = 0; I < N; ++I) Sum += B.Sample(I, Channel);
    return Sum / N;
}

long double PeakOf(const TBuffer& B, unsigned Channel, DWORD N = Period) {
    long double Peak = 0;
    for (DWORD I = 0; I < N; ++I) Peak = std::max(Peak, std::fabs(B.Sample(I, Channel)));
    return Peak;
}

}  // namespace

TEST_F(Bench, MeasuringCircuitMatchesTheDividerFormulaAtEveryTone) {
    const DWORD Bins[] = {10, 100, 1000};  // 100 Hz, 1 kHz, 10 kHz
    const long double R = 10;
    const struct {
        const char* Text;
        std::function<Z(long double W)> Impedance;
    } Components[] = {
        {"1mH", [](long double W) { return Z(0, W * 1e-3L); }},
        {"10uF", [](long double W) { return Z(0, -1 / (W * 10e-6L)); }},
        {"47ohm", [](long double) { return Z(47, 0); }},
        {"2ohm+1mH", [](long double W) { return Z(2, W * 1e-3L); }},
        {"1kohm||100nF",
         [](long double W) {
             const Z C(0, -1 / (W * 100e-9L));
             return 1000.0L * C / (1000.0L + C);
         }},
    };
    PlayTones({10, 100, 1000});
    for (const auto& Component : Components) {
        std::string Error;
        ASSERT_TRUE(Card.Bench().SetComponent(Component.Text, Error)) << Error;
        const TBuffer B = Capture();
        for (DWORD K : Bins) {
            const long double W = 2 * Pi * K * Rate / Period;
            const Z Expected = R / (Component.Impedance(W) + R);
            const Z Got = BinOf(B, 1, K) / BinOf(B, 0, K);
            EXPECT_LT(std::abs(Got - Expected), 1e-4L) << Component.Text << " at bin " << K;
            EXPECT_LT(
                std::abs(Card.Bench().Transfer(1, K * Rate / static_cast<long double>(Period)) - Expected),
                1e-15L);
        }
        // The left input sees the tone at the driven end unchanged.
        EXPECT_LT(std::abs(BinOf(B, 0, 100) - Z(0, -0.25L * Period / 2)), 1e-2L);
    }
}

TEST_F(Bench, CalibrationWiringShowsTheDrivenEndOnBothInputs) {
    Card.Bench().SetFixture(TFixture::Calibration);
    PlayTones({100, 333});  // 0.25 each
    const TBuffer B = Capture(Period, F, 1234);
    for (DWORD I = 0; I < Period; ++I) ASSERT_EQ(B.Sample(I, 0), B.Sample(I, 1));
    // The capture started 1234 frames into the loop.
    EXPECT_NEAR(static_cast<double>(B.Sample(0, 0)),
                static_cast<double>(0.25L * (std::sin(2 * Pi * 100 * 1234 / Period) +
                                             std::sin(2 * Pi * 333 * 1234 / Period))),
                1e-4);
}

TEST_F(Bench, LevelsFromTheMixerScaleTheSignal) {
    Card.Bench().SetFixture(TFixture::Calibration);
    PlayTones({100});
    Card.Bench().SetOutputLevel(0.5L);
    Card.Bench().SetInputLevel(1, 0.5L);
    TBuffer B = Capture();
    EXPECT_NEAR(static_cast<double>(std::abs(BinOf(B, 0, 100))), 0.125 * Period / 2, 1);
    EXPECT_NEAR(static_cast<double>(std::abs(BinOf(B, 1, 100))), 0.0625 * Period / 2, 1);
    Card.Bench().SetInputSignal(false);
    B = Capture();
    EXPECT_EQ(PeakOf(B, 0), 0);
    EXPECT_EQ(PeakOf(B, 1), 0);
}

TEST_F(Bench, ImperfectionsApplyPerChannel) {
    Card.Bench().SetFixture(TFixture::Calibration);
    PlayTones({100});
    TImperfections I;
    I.Gain[1] = 0.5L;
    I.Offset[0] = 0.01L;
    I.Offset[1] = -0.02L;
    Card.Bench().SetImperfections(I);
    TBuffer B = Capture();
    EXPECT_NEAR(static_cast<double>(MeanOf(B, 0)), 0.01, 1e-5);
    EXPECT_NEAR(static_cast<double>(MeanOf(B, 1)), -0.02, 1e-5);
    EXPECT_NEAR(static_cast<double>(std::abs(BinOf(B, 1, 100) / BinOf(B, 0, 100))), 0.5, 1e-4);

    I = {};
    I.ClipLevel = 0.2L;
    Card.Bench().SetImperfections(I);
    B = Capture();
    EXPECT_NEAR(static_cast<double>(PeakOf(B, 0)), 0.2, 1e-4);

    I = {};
    I.AdcBits = 8;
    Card.Bench().SetImperfections(I);
    B = Capture();
    for (DWORD N = 0; N < Period; ++N) {
        const long double Steps = B.Sample(N, 0) * 128;
        ASSERT_NEAR(static_cast<double>(Steps - std::nearbyint(Steps)), 0, 0.01);
    }
}

TEST_F(Bench, NoiseHasItsLevelAndRepeatsWithItsSeed) {
    PlayTones({});
    TImperfections I;
    I.NoiseRms = 0.01L;
    I.NoiseSeed = 7;
    Card.Bench().SetImperfections(I);
    const TBuffer A = Capture();
    Card.Bench().SetImperfections(I);
    const TBuffer B = Capture();
    I.NoiseSeed = 8;
    Card.Bench().SetImperfections(I);
    const TBuffer C = Capture();
    EXPECT_EQ(A.Data, B.Data);
    EXPECT_NE(A.Data, C.Data);
    long double Power = 0;
    for (DWORD N = 0; N < Period; ++N) Power += A.Sample(N, 1) * A.Sample(N, 1);
    EXPECT_NEAR(static_cast<double>(std::sqrt(Power / Period)), 0.01, 0.0005);
}

TEST_F(Bench, FiniteInputImpedanceLoadsTheReferenceResistor) {
    std::string Error;
    ASSERT_TRUE(Card.Bench().SetComponent("10ohm", Error));
    TImperfections I;
    I.InputImpedance = 10;  // 10 ohms || 10 ohms = 5 ohms
    Card.Bench().SetImperfections(I);
    PlayTones({100});
    const TBuffer B = Capture();
    EXPECT_NEAR(static_cast<double>(std::abs(BinOf(B, 1, 100) / BinOf(B, 0, 100))), 5.0 / 15.0, 1e-4);
}

TEST_F(Bench, FixtureIsSilentWithoutALoopAtTheInputsRate) {
    TImperfections I;
    I.Offset[0] = 0.25L;
    Card.Bench().SetImperfections(I);
    const WAVEFORMATEX Other = Format(44100);
    EXPECT_NEAR(static_cast<double>(PeakOf(Capture(Period, Other), 0)), 0.25, 1e-4) << "nothing plays";
    PlayTones({100});
    const TBuffer B = Capture(Period, Other);
    EXPECT_NEAR(static_cast<double>(PeakOf(B, 0)), 0.25, 1e-4) << "the loop plays at another rate";
}
