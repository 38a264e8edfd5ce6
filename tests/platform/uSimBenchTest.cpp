#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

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
// Bin K of this period lies at K * 48000 / 4800 = 10 * K Hz, so bin 100 is 1 kHz.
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
        // Out is still 0 in a test that never played, and there is nothing to release then.
        if (Out == 0) return;
        // The reset has to come first: it takes the endless loop out of the queue, and headers
        // still queued can be neither unprepared nor left behind by a close.
        waveOutReset(Out);
        waveOutUnprepareHeader(Out, &First.Header, sizeof(WAVEHDR));
        waveOutUnprepareHeader(Out, &Second.Header, sizeof(WAVEHDR));
        waveOutClose(Out);
        ProcessMessages();
    }

    // Opens the output and loops one period of Signal. The second buffer carries on at frame 2400,
    // so the signal is continuous between the buffers and, if it repeats after 4800 frames, also
    // where the loop wraps. The device is exclusive, so a test can call this once. A failed ASSERT
    // leaves only this method, and the test itself goes on.
    void Play(const std::function<long double(DWORD)>& Signal, const WAVEFORMATEX& With) {
        for (DWORD I = 0; I < Period / 2; ++I) {
            Put16(First, I, 2, Signal(I));
            Put16(Second, I, 2, Signal(I + Period / 2));
        }
        ASSERT_EQ(waveOutOpen(&Out, Card.OutputDeviceId(), &With, Notices.Target, 0, CALLBACK_WINDOW), 0u);
        First.Header.dwFlags = WHDR_BEGINLOOP;
        // Even counted out, this many rounds of 0.1 s would last more than 13 years; in practice
        // waveOutReset ends the loop.
        First.Header.dwLoops = 0xFFFFFFFF;
        Second.Header.dwFlags = WHDR_ENDLOOP;
        for (TBuffer* B : {&First, &Second}) {
            ASSERT_EQ(waveOutPrepareHeader(Out, &B->Header, sizeof(WAVEHDR)), 0u);
            ASSERT_EQ(waveOutWrite(Out, &B->Header, sizeof(WAVEHDR)), 0u);
        }
    }
    // Adds one sine of the same Amplitude for each bin, all starting at phase zero; an empty list
    // plays silence. The amplitudes together should stay below full scale, as with three tones at
    // 0.25, which reach 0.75 at most.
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
        return CaptureFrames(Card, Notices, With, Frames, Skip);
    }
    TBuffer Capture() { return Capture(Period, F); }
};

// Bin K of one channel of a captured period.
Z BinOf(const TBuffer& B, unsigned Channel, DWORD K, DWORD N = Period) {
    Z Sum = 0;
    // The sum is not divided by N: a sine of amplitude A that starts at phase zero gives -i * A *
    // N / 2, so 0.25 over 4800 frames has the magnitude 600.
    for (DWORD I = 0; I < N; ++I) Sum += B.Sample(I, Channel) * std::polar(1.0L, -2 * Pi * K * I / N);
    return Sum;
}

// Tones with whole cycles in N frames sum to zero, which leaves the constant offset.
long double MeanOf(const TBuffer& B, unsigned Channel, DWORD N = Period) {
    long double Sum = 0;
    for (DWORD I = 0; I < N; ++I) Sum += B.Sample(I, Channel);
    return Sum / N;
}

long double PeakOf(const TBuffer& B, unsigned Channel, DWORD N = Period) {
    long double Peak = 0;
    // Takes the magnitude, so a negative peak counts like a positive one.
    for (DWORD I = 0; I < N; ++I) Peak = std::max(Peak, std::fabs(B.Sample(I, Channel)));
    return Peak;
}

}  // namespace

TEST_F(Bench, MeasuringCircuitMatchesTheDividerFormulaAtEveryTone) {
    const DWORD Bins[] = {10, 100, 1000};  // 100 Hz, 1 kHz, 10 kHz
    // The reference resistor from the junction to ground, with the component between the driven
    // end and the junction. The right input sees R / (Z + R); for 47 ohms that is 10 / 57, about
    // 0.175.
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
             // The capacitor's impedance, about -1592i ohms at 1 kHz, combined with the resistor
             // as product over sum.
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
            // The left input records the driven end, so the division cancels the amplitude and
            // phase of the played tone and leaves the divider alone.
            const Z Got = BinOf(B, 1, K) / BinOf(B, 0, K);
            EXPECT_LT(std::abs(Got - Expected), 1e-4L) << Component.Text << " at bin " << K;
            // Transfer is held to a far smaller error than the captured bins, which carry the
            // 16-bit steps of playing and recording.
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
    // Bins 100 and 333 have no common factor, so their sum repeats only after all 4800 frames and
    // a wrong starting frame cannot go unnoticed.
    PlayTones({100, 333});  // 0.25 each
    const TBuffer B = Capture(Period, F, 1234);
    // Exact equality is right here: both channels receive the same value and round it alike.
    // ASSERT stops at the first difference instead of reporting thousands.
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
    // The output level acts on both inputs, the input level on the right one alone: 0.25 * 0.5 =
    // 0.125 on the left and 0.125 * 0.5 = 0.0625 on the right, so the bins measure 300 and 150.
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
    // The offsets do not disturb this ratio, because a constant contributes nothing to bin 100
    // over a whole period.
    EXPECT_NEAR(static_cast<double>(std::abs(BinOf(B, 1, 100) / BinOf(B, 0, 100))), 0.5, 1e-4);

    // Starts from defaults again, so the gain and offsets above do not mix with the clipping.
    I = {};
    // Below the tone's amplitude of 0.25, so the crests are cut and the peak shows the clip level.
    I.ClipLevel = 0.2L;
    Card.Bench().SetImperfections(I);
    B = Capture();
    EXPECT_NEAR(static_cast<double>(PeakOf(B, 0)), 0.2, 1e-4);

    I = {};
    I.AdcBits = 8;
    Card.Bench().SetImperfections(I);
    B = Capture();
    for (DWORD N = 0; N < Period; ++N) {
        // Eight bits over the range from -1 to 1 give steps of 2 / 256 = 1 / 128, so a sample
        // times 128 has to be nearly a whole number.
        const long double Steps = B.Sample(N, 0) * 128;
        ASSERT_NEAR(static_cast<double>(Steps - std::nearbyint(Steps)), 0, 0.01);
    }
}

TEST_F(Bench, NoiseHasItsLevelAndRepeatsWithItsSeed) {
    // Loops silence, so the captures hold nothing but the noise.
    PlayTones({});
    TImperfections I;
    I.NoiseRms = 0.01L;
    I.NoiseSeed = 7;
    Card.Bench().SetImperfections(I);
    const TBuffer A = Capture();
    // Set again although nothing changed, so that the noise starts over from seed 7 and the second
    // capture can match the first byte for byte.
    Card.Bench().SetImperfections(I);
    const TBuffer B = Capture();
    I.NoiseSeed = 8;
    Card.Bench().SetImperfections(I);
    const TBuffer C = Capture();
    EXPECT_EQ(A.Data, B.Data);
    EXPECT_NE(A.Data, C.Data);
    long double Power = 0;
    for (DWORD N = 0; N < Period; ++N) Power += A.Sample(N, 1) * A.Sample(N, 1);
    // The measured level scatters from seed to seed: for 4800 independent Gaussian samples by
    // about 0.01 / sqrt(2 * 4800) = 0.0001, well inside the tolerance.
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
    // The component is in series with the loaded resistor: 5 / (10 + 5) is a third, where the
    // unloaded circuit would give 10 / 20, a half.
    EXPECT_NEAR(static_cast<double>(std::abs(BinOf(B, 1, 100) / BinOf(B, 0, 100))), 5.0 / 15.0, 1e-4);
}

TEST_F(Bench, FixtureIsSilentWithoutALoopAtTheInputsRate) {
    TImperfections I;
    // Marks the silence: a peak of 0.25 shows that the input did record and that no tone was
    // added. The tone played below would raise the peak to about 0.5.
    I.Offset[0] = 0.25L;
    Card.Bench().SetImperfections(I);
    const WAVEFORMATEX Other = Format(44100);
    EXPECT_NEAR(static_cast<double>(PeakOf(Capture(Period, Other), 0)), 0.25, 1e-4) << "nothing plays";
    PlayTones({100});
    const TBuffer B = Capture(Period, Other);
    EXPECT_NEAR(static_cast<double>(PeakOf(B, 0)), 0.25, 1e-4) << "the loop plays at another rate";
}

namespace {

// The bin of a sine of Amplitude over a period.
Z ToneBin(long double Amplitude) { return Z(0, -Amplitude * Period / 2); }

}  // namespace

// Each input stage by its textbook response, in the calibration wiring (both
// inputs at the driven end), from 10 Hz to near the Nyquist frequency.
TEST_F(Bench, InputStagesFollowTheirResponses) {
    // Bin 2400 would be the Nyquist frequency itself, where a sine starting at phase zero has only
    // zero samples, so the list ends just below it.
    const DWORD Bins[] = {1, 10, 100, 1000, 2000, 2390};  // 10 Hz ... 23.9 kHz
    const auto Ideal = [](long double) { return Z(1); };
    const struct {
        const char* Name;
        std::function<void(TImperfections&)> Set;
        std::function<Z(long double F)> Left, Right;
    } Cases[] = {
        {"2 us delay", [](TImperfections& I) { I.ChannelDelay = 2e-6L; }, Ideal,
         [](long double F) { return std::polar(1.0L, -2 * Pi * F * 2e-6L); }},
        {"right input 3.5 us early", [](TImperfections& I) { I.ChannelDelay = -3.5e-6L; }, Ideal,
         [](long double F) { return std::polar(1.0L, 2 * Pi * F * 3.5e-6L); }},
        {"high-pass 7 and 8.5 Hz",
         [](TImperfections& I) {
             // The expected response is 1 / (1 - i * Fc / F): a 7 Hz corner leaves about 0.82 of
             // the amplitude at 10 Hz.
             I.HighPassHz[0] = 7;
             I.HighPassHz[1] = 8.5L;
         },
         [](long double F) { return 1.0L / Z(1, -7 / F); },
         [](long double F) { return 1.0L / Z(1, -8.5L / F); }},
        {"low-pass at 0.5 and 0.4 of the rate",
         [](TImperfections& I) {
             // Fractions of the sampling rate: 0.5 * 48000 = 24000 Hz and 0.4 * 48000 = 19200 Hz
             // are the corners in the expected responses.
             I.LowPassFraction[0] = 0.5L;
             I.LowPassFraction[1] = 0.4L;
         },
         [](long double F) { return 1.0L / Z(1, F / 24000); },
         [](long double F) { return 1.0L / Z(1, F / 19200); }},
    };
    Card.Bench().SetFixture(TFixture::Calibration);
    // Six tones at the default 0.25 could add up to 1.5 and overload the 16-bit samples; at 0.15
    // they stay within 0.9.
    PlayTones({1, 10, 100, 1000, 2000, 2390}, 0.15L);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TImperfections I;
        Case.Set(I);
        Card.Bench().SetImperfections(I);
        // Recording starts right after the change, with no time to settle, so the stages have to
        // be in their steady state from the first sample; a starting transient would spill into
        // the bins.
        const TBuffer B = Capture();
        for (DWORD K : Bins) {
            const long double F = K * static_cast<long double>(Rate) / Period;
            const Z Expected[2] = {Case.Left(F), Case.Right(F)};
            for (unsigned C = 0; C < 2; ++C) {
                // Divides by the bin of the played sine rather than by the other channel, so a
                // gain or delay common to both inputs would show as well.
                EXPECT_LT(std::abs(BinOf(B, C, K) / ToneBin(0.15L) - Expected[C]), 1e-4L)
                    << "channel " << C << ", " << F << " Hz";
                EXPECT_LT(std::abs(Card.Bench().Transfer(C, F) - Expected[C]), 1e-15L)
                    << "channel " << C << ", " << F << " Hz";
            }
        }
    }
}

// A delay of a fraction of a sample, sample by sample: the right input
// records the played tones as they were 2 us (0.096 samples) earlier.
TEST_F(Bench, FractionalDelayIsExactInEverySample) {
    Card.Bench().SetFixture(TFixture::Calibration);
    TImperfections I;
    I.ChannelDelay = 2e-6L;
    Card.Bench().SetImperfections(I);
    PlayTones({100, 1500});
    const TBuffer B = Capture(Period, F, 777);
    // Keeps the largest error of a single sample, because a bin averages over the period and could
    // hide a fault at a buffer boundary.
    long double Worst = 0;
    for (DWORD N = 0; N < Period; ++N) {
        // Time in samples since the loop began. It runs past the end of the loop, up to frame
        // 5576, where the sines simply repeat.
        const long double T = N + 777 - 2e-6L * Rate;
        const long double Expected =
            0.25L * (std::sin(2 * Pi * 100 * T / Period) + std::sin(2 * Pi * 1500 * T / Period));
        Worst = std::max(Worst, std::fabs(B.Sample(N, 1) - Expected));
    }
    EXPECT_LT(Worst, 2.5L / 32768);  // the played and the recorded 16-bit steps
}

namespace {

// The junction's voltage (the driven end at 1) by nodal analysis of the
// fixture: the lead Zl from the driven end to the upper clip, the clips'
// admittance Yc (infinite: shorted) to the junction, and the junction's
// admittance Yj to ground.
Z NodalJunction(Z Zl, std::optional<Z> Yc, Z Yj) {
    // Without a lead the upper clip is the driven end, and 1 / Zl below would divide by zero. What
    // remains is the divider Yc / (Yc + Yj): 100 ohms over 10 ohms gives 0.01 / 0.11, about 0.091.
    // Shorted clips then put the junction at 1.
    if (Zl == Z(0)) return Yc ? *Yc / (*Yc + Yj) : Z(1);
    const Z Yl = 1.0L / Zl;
    // A short joins the upper clip to the junction, so only the lead and the junction's admittance
    // divide the voltage.
    if (!Yc) return Yl / (Yl + Yj);
    // (Yl + Yc) T - Yc J = Yl and -Yc T + (Yc + Yj) J = 0, by Cramer's rule.
    return *Yc * Yl / (*Yc * (Yl + Yj) + Yl * Yj);
}

}  // namespace

// Every state of the clips, with the fixture switched on and off, against a
// nodal analysis of the circuit: the captured bins and Transfer at once.
TEST_F(Bench, FixtureAndClipsMatchANodalAnalysis) {
    const DWORD Bins[] = {10, 100, 1000, 2000};  // 100 Hz ... 20 kHz
    const TFixtureParasitics P = TFixtureParasitics::Typical();
    const struct {
        TBenchClips Clips;
        const char* Part;  // the component (for Part) or the load part (for Load)
        // An admittance rather than an impedance, so that open clips are plainly 0; a short has no
        // finite value and is given as an empty optional.
        std::function<std::optional<Z>(long double W)> Admittance;
    } States[] = {
        {TBenchClips::Part, "1mH", [](long double W) { return 1.0L / Z(0, W * 1e-3L); }},
        {TBenchClips::Part, "10uF", [](long double W) { return Z(0, W * 10e-6L); }},
        {TBenchClips::Part, "1kohm||100nF", [](long double W) { return Z(1e-3L, W * 100e-9L); }},
        {TBenchClips::Open, "1mH", [](long double) { return Z(0); }},
        {TBenchClips::Short, "1mH", [](long double) { return std::nullopt; }},
        {TBenchClips::Load, "100ohm", [](long double) { return Z(0.01L); }},
    };
    PlayTones({10, 100, 1000, 2000}, 0.2L);
    for (const bool Fitted : {true, false})
        for (const long double R : {10.0L, 1000.0L})
            for (const auto& State : States) {
                SCOPED_TRACE(::testing::Message()
                             << (Fitted ? "fixture, " : "no fixture, ") << R << " ohm, state "
                             << static_cast<int>(State.Clips) << ", " << State.Part);
                std::string Error;
                ASSERT_TRUE(State.Clips == TBenchClips::Load
                                ? Card.Bench().SetLoadComponent(State.Part, Error)
                                : Card.Bench().SetComponent(State.Part, Error));
                TImperfections I;  // the sound card ideal, its fixture typical
                I.Fixture = P;
                Card.Bench().SetImperfections(I);
                // The parasitics are set in both rounds but act only while the fixture is switched
                // on, so the expected values leave them out when Fitted is false.
                Card.Bench().SetBenchFixture(Fitted);
                Card.Bench().SetRefResistor(R);
                Card.Bench().SetClips(State.Clips);
                const TBuffer B = Capture();
                for (DWORD K : Bins) {
                    const long double F = K * static_cast<long double>(Rate) / Period;
                    const long double W = 2 * Pi * F;
                    std::optional<Z> Yc = State.Admittance(W);
                    Z Zl = 0, Yj = 1 / R;
                    if (Fitted) {
                        // The stray capacitance lies across the clips and adds to the part's
                        // admittance. It is the only path when they are open and makes no
                        // difference to a short, which stays empty.
                        if (Yc) *Yc += Z(0, W * P.StrayCapacitance);
                        Zl = Z(P.LeadResistance, W * P.LeadInductance);
                        // The input lies in parallel with the reference resistor, so the
                        // admittances add.
                        Yj += Z(1 / P.InputResistance, W * P.InputCapacitance);
                    }
                    const Z Expected = NodalJunction(Zl, Yc, Yj);
                    // The error is relative to the expected value, which is exactly 0 for open
                    // clips without the fixture. The allowed error is 0 then too, so the
                    // comparison has to include equality.
                    EXPECT_LE(std::abs(Card.Bench().Transfer(1, F) - Expected), 1e-13L * std::abs(Expected))
                        << F << " Hz";
                    EXPECT_LT(std::abs(BinOf(B, 1, K) / ToneBin(0.2L) - Expected), 1e-4L) << F << " Hz";
                    // The left input sits at the driven end, so neither the clips nor the fixture
                    // may change it.
                    EXPECT_LT(std::abs(BinOf(B, 0, K) / ToneBin(0.2L) - Z(1)), 1e-4L) << F << " Hz";
                }
            }
}

// With the inputs swapped the left input is at the junction and the right
// one at the driven end; each input keeps its own stage (the delay stays on
// the right input). The calibration wiring puts both on the driven end.
TEST_F(Bench, SwappedInputsExchangeTheirPlacesInTheCircuit) {
    std::string Error;
    ASSERT_TRUE(Card.Bench().SetComponent("2ohm+1mH", Error));
    TImperfections I;
    // Acts on the right input's own stage. After the swap the left bins therefore show the divider
    // without a delay and the right bins the delay without a divider.
    I.ChannelDelay = 3e-6L;
    Card.Bench().SetImperfections(I);
    Card.Bench().SetInputsSwapped(true);
    PlayTones({10, 100, 1000}, 0.25L);
    const TBuffer B = Capture();
    for (DWORD K : {10u, 100u, 1000u}) {
        const long double F = K * static_cast<long double>(Rate) / Period;
        const Z Divider = 10.0L / (Z(2, 2 * Pi * F * 1e-3L) + 10.0L);
        const Z Delay = std::polar(1.0L, -2 * Pi * F * 3e-6L);
        EXPECT_LT(std::abs(BinOf(B, 0, K) / ToneBin(0.25L) - Divider), 1e-4L) << F << " Hz";
        EXPECT_LT(std::abs(BinOf(B, 1, K) / ToneBin(0.25L) - Delay), 1e-4L) << F << " Hz";
    }
    Card.Bench().SetFixture(TFixture::Calibration);
    EXPECT_EQ(Card.Bench().Transfer(0, 1000), Z(1));
    // The left input reads 1 before and after this for different reasons: calibration puts even a
    // swapped input at the driven end, while the measuring circuit does so only for an unswapped
    // one.
    Card.Bench().SetInputsSwapped(false);
    Card.Bench().SetFixture(TFixture::Measurement);
    EXPECT_EQ(Card.Bench().Transfer(0, 1000), Z(1));
}

// The ideal bench has no fixture parasitics, so switching the fixture on
// changes nothing there.
TEST_F(Bench, IdealBenchHasNoFixture) {
    const Z Plain = Card.Bench().Transfer(1, 1000);
    Card.Bench().SetBenchFixture(true);
    // Compared exactly, because even a last-digit difference would show that fixture terms had
    // entered the calculation.
    EXPECT_EQ(Card.Bench().Transfer(1, 1000), Plain);
}
