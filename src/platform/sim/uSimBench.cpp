/*
 * Computes what two inputs see of a circuit driven by a repeating signal, and writes it out as PCM
 * frames. The work is split in two: a change of circuit or drive makes Recompute transform the
 * drive, solve the current of a saturating part, weight each frequency bin with the circuit's
 * transfer and transform back to one period per channel. Render then steps through that period and
 * adds levels, offset, hum, distortion, noise, clipping and quantisation sample by sample. Both
 * halves run under FLock, which is not recursive, so code that holds it calls the Locked methods
 * and not the public ones.
 */
#include "uSimBench.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "uSimPeriodDft.h"

namespace platform::sim {
namespace {

using TZ = std::complex<long double>;

constexpr long double TwoPi = 2 * std::numbers::pi_v<long double>;
// An infinite real part marks an open circuit; ClipsLocked and JunctionLocked test for it before
// they divide.
const TZ OpenCircuit = std::numeric_limits<long double>::infinity();

// The input stage of Channel between the circuit and the converter.
TZ InputStage(const TImperfections& I, unsigned Channel, long double Hz, DWORD Rate) {
    const TZ Jf(0, Hz);
    TZ H = 1;
    // The gain is 0 at DC and 1/sqrt(2) at the corner, so a constant part of the drive does not
    // pass an input that has a high-pass.
    if (I.HighPassHz[Channel] > 0) H *= Jf / (I.HighPassHz[Channel] + Jf);
    if (I.LowPassFraction[Channel] > 0 && Rate > 0) {
        const long double Corner = I.LowPassFraction[Channel] * Rate;
        H *= Corner / (Corner + Jf);
    }
    // A negative phase that grows with frequency is a delay: 2 us at 1 kHz turns the signal by
    // -0.0126 rad, or -0.72 degrees.
    if (Channel == 1 && I.ChannelDelay != 0) H *= std::polar(1.0L, -TwoPi * Hz * I.ChannelDelay);
    return H;
}

}  // namespace

TFixtureParasitics TFixtureParasitics::Typical() {
    TFixtureParasitics Result;
    Result.LeadResistance = 0.04L;
    Result.LeadInductance = 25e-9L;
    Result.StrayCapacitance = 30e-12L;
    Result.InputResistance = 10e3L;
    Result.InputCapacitance = 100e-12L;
    return Result;
}

TImperfections TImperfections::RealisticWithoutInputStages() {
    TImperfections Result;
    Result.Gain[0] = 1;
    Result.Gain[1] = 0.97L;
    Result.Offset[0] = 0.002L;
    Result.Offset[1] = -0.0015L;
    Result.NoiseRms = 1 / 32768.0L;
    Result.Fixture = TFixtureParasitics::Typical();
    return Result;
}

TImperfections TImperfections::Realistic() {
    TImperfections Result = RealisticWithoutInputStages();
    Result.ChannelDelay = 2e-6L;
    Result.HighPassHz[0] = 7;
    Result.HighPassHz[1] = 8.5L;
    Result.LowPassFraction[0] = 1;
    Result.LowPassFraction[1] = 0.95L;
    return Result;
}

TSimBench::TSimBench() {
    std::string Unused;
    TSimComponent::Parse("1mH", FComponent, Unused);
    TSimComponent::Parse("10ohm", FLoadComponent, Unused);
    // SetImperfections seeds the same way, so a new bench gives the same noise as one set to the
    // default imperfections.
    FNoiseSource.seed(FImperfections.NoiseSeed);
}

void TSimBench::SetFixture(TFixture Fixture) { Rewire(FFixture, Fixture); }

TFixture TSimBench::GetFixture() const { return Read(FFixture); }

bool TSimBench::SetComponent(const std::string& Text, std::string& Error) {
    return SetPart(FComponent, Text, Error);
}

std::string TSimBench::GetComponentText() const { return Read(FComponent).Text(); }

void TSimBench::SetRefResistor(long double Ohms) { Rewire(FRefResistor, Ohms); }

long double TSimBench::GetRefResistor() const { return Read(FRefResistor); }

// Starts noise and hum afresh, even when the values are unchanged, so that equal settings give a
// repeatable capture. FNoise is reset as well because a normal distribution may hold back a value
// drawn from the old sequence.
void TSimBench::SetImperfections(const TImperfections& Imperfections) {
    std::lock_guard Guard(FLock);
    FImperfections = Imperfections;
    FNoiseSource.seed(Imperfections.NoiseSeed);
    FNoise.reset();
    FHumFrames = 0;
    Recompute();
}

TImperfections TSimBench::GetImperfections() const { return Read(FImperfections); }

void TSimBench::SetInputsSwapped(bool Swapped) { Rewire(FInputsSwapped, Swapped); }

bool TSimBench::GetInputsSwapped() const { return Read(FInputsSwapped); }

void TSimBench::SetBenchFixture(bool On) { Rewire(FBenchFixture, On); }

bool TSimBench::GetBenchFixture() const { return Read(FBenchFixture); }

void TSimBench::SetClips(TBenchClips Clips) { Rewire(FClips, Clips); }

TBenchClips TSimBench::GetClips() const { return Read(FClips); }

bool TSimBench::SetLoadComponent(const std::string& Text, std::string& Error) {
    return SetPart(FLoadComponent, Text, Error);
}

bool TSimBench::SetPart(TSimComponent& Part, const std::string& Text, std::string& Error) {
    TSimComponent Component;
    // The text is read into a local before the lock is taken, so a failure leaves the part and the
    // response untouched.
    if (!TSimComponent::Parse(Text, Component, Error)) return false;
    Rewire(Part, std::move(Component));
    return true;
}

// Render multiplies the level in as a plain factor, so with a linear part the stored response
// stays valid and no transform is needed.
void TSimBench::SetOutputLevel(long double Factor) {
    std::lock_guard Guard(FLock);
    FOutputLevel = Factor;
    // A saturating part's impedance follows the current the level drives.
    if (FComponent.Saturates()) Recompute();
}

void TSimBench::SetInputLevel(unsigned Channel, long double Factor) {
    std::lock_guard Guard(FLock);
    if (Channel < 2) FInputLevel[Channel] = Factor;
}

void TSimBench::SetInputSignal(bool Carried) {
    std::lock_guard Guard(FLock);
    FInputSignal = Carried;
}

long double TSimBench::GetOutputLevel() const {
    std::lock_guard Guard(FLock);
    return FOutputLevel;
}

long double TSimBench::GetInputLevel(unsigned Channel) const {
    std::lock_guard Guard(FLock);
    return Channel < 2 ? FInputLevel[Channel] : 0;
}

bool TSimBench::GetInputSignal() const {
    std::lock_guard Guard(FLock);
    return FInputSignal;
}

// For a saturating part the result holds at the current found by the last solve, since the
// impedance is taken at FPartCurrent.
std::complex<long double> TSimBench::Transfer(unsigned Channel, long double Hz) const {
    std::lock_guard Guard(FLock);
    return TransferLocked(Channel, Hz);
}

std::complex<long double> TSimBench::TransferLocked(unsigned Channel, long double Hz) const {
    if (Channel > 1) return 0;
    // The inequality acts as an exclusive or: unswapped, channel 1 is at the junction; swapped,
    // channel 0 is. In the calibration wiring neither is, and both get a circuit gain of 1.
    const bool AtJunction = FFixture == TFixture::Measurement && (Channel == 1) != FInputsSwapped;
    return (AtJunction ? JunctionLocked(Hz) : TZ(1)) * InputStage(FImperfections, Channel, Hz, FDriveRate);
}

// Returns a reference into FImperfections when the fixture is on, so it may be used only while the
// lock is held.
const TFixtureParasitics& TSimBench::ParasiticsLocked() const {
    static const TFixtureParasitics None;
    return FBenchFixture ? FImperfections.Fixture : None;
}

// The reference resistor with the inputs' own impedance across it.
std::complex<long double> TSimBench::LoadLocked(long double Hz) const {
    const TFixtureParasitics& F = ParasiticsLocked();
    // FRefResistor must not be 0 here; JunctionLocked and SolveCurrentLocked return before they
    // get this far if it is. Parallel parts add as admittances: 10 ohms with an input of 10 kohm
    // gives 1 / (0.1 + 0.0001), about 9.99 ohms.
    TZ Admittance = 1 / FRefResistor;
    if (FImperfections.InputImpedance > 0) Admittance += 1 / FImperfections.InputImpedance;
    if (F.InputResistance > 0) Admittance += 1 / F.InputResistance;
    Admittance += TZ(0, TwoPi * Hz * F.InputCapacitance);
    return 1.0L / Admittance;
}

// The divider of the leads and the clips over the junction's load.
std::complex<long double> TSimBench::JunctionLocked(long double Hz) const {
    // A reference of 0 ohms ties the junction to ground, and LoadLocked could not divide by it.
    if (FRefResistor == 0) return 0;
    const TFixtureParasitics& F = ParasiticsLocked();
    const TZ Clips = ClipsLocked(Hz);
    // Without current through the clips the load holds the junction at ground.
    if (TSimComponent::IsOpen(Clips)) return 0;
    const TZ Load = LoadLocked(Hz);
    // With 1 mH in the clips, 10 ohms as load and no leads, 1 kHz gives 10 / (10 + 6.28j), a
    // magnitude of about 0.85.
    return Load / (TZ(F.LeadResistance, TwoPi * Hz * F.LeadInductance) + Clips + Load);
}

long double TSimBench::DrivenCurrentLocked(const std::vector<std::complex<long double>>& Drive) const {
    const std::size_t N = Drive.size();
    // Bin K of the unscaled transform holds N/2 times the line's peak in
    // full-scale units; a full-scale sine is FullScaleVolts rms.
    const long double VoltsPerBin = 2 * FOutputLevel * FullScaleVolts / static_cast<long double>(N);
    // Lines of different frequency add as squares. DC and the Nyquist bin are left out of the sum.
    // As a check on the scale, a full-scale sine in a period of 480 has a bin of 240, and 240 * 2
    // * 2 / 480 gives 2 V.
    long double Square = 0;
    for (std::size_t K = 1; 2 * K < N; ++K) {
        const long double Hz = static_cast<long double>(K) * FDriveRate / static_cast<long double>(N);
        // Junction voltage over load impedance is the current through the clips for each volt
        // driven.
        const long double Amperes =
            std::abs(Drive[K]) * VoltsPerBin * std::abs(JunctionLocked(Hz) / LoadLocked(Hz));
        Square += Amperes * Amperes;
    }
    return std::sqrt(Square);
}

// Bisects for the current, using FPartCurrent itself as the trial value, because ClipsLocked reads
// the part's impedance at it. Recompute must call this before it asks for a transfer.
void TSimBench::SolveCurrentLocked(const std::vector<std::complex<long double>>& Drive) {
    FPartCurrent = 0;
    if (!FComponent.Saturates() || FFixture != TFixture::Measurement || FClips != TBenchClips::Part ||
        FRefResistor == 0)
        return;
    // The current the drive gives through the part at an assumed current
    // rises with it (the core's inductance falls), so the one that gives
    // itself lies between none and the current of a vanished inductance.
    FPartCurrent = std::numeric_limits<long double>::infinity();
    long double High = DrivenCurrentLocked(Drive);
    long double Low = 0;
    // A silent drive gives High = 0, so the loop does not run and the current is 0. The limit of
    // 80 ends the search if rounding keeps the interval from closing further.
    for (int Halving = 0; Halving < 80 && High - Low > 1e-15L * High; ++Halving) {
        // If the drive gives more than the trial, the answer lies above it. With High at 0.2 A the
        // first trial is 0.1 A; if that yields 0.12 A, the search goes on between 0.1 and 0.2 A.
        FPartCurrent = (Low + High) / 2;
        (DrivenCurrentLocked(Drive) > FPartCurrent ? Low : High) = FPartCurrent;
    }
    FPartCurrent = (Low + High) / 2;
}

// What the clips hold, with the fixture's stray capacitance across them.
std::complex<long double> TSimBench::ClipsLocked(long double Hz) const {
    TZ Z = 0;
    switch (FClips) {
        case TBenchClips::Part:
            Z = FComponent.Impedance(Hz, FPartCurrent);
            break;
        case TBenchClips::Load:
            Z = FLoadComponent.Impedance(Hz);
            break;
        case TBenchClips::Open:
            Z = OpenCircuit;
            break;
        case TBenchClips::Short:
            break;
    }
    const long double Stray = FBenchFixture ? FImperfections.Fixture.StrayCapacitance : 0;
    // A capacitance across a short changes nothing, and returning here keeps 1 / Z from dividing
    // by zero.
    if (Stray == 0 || Z == TZ(0)) return Z;
    const TZ Admittance = (TSimComponent::IsOpen(Z) ? TZ(0) : 1.0L / Z) + TZ(0, TwoPi * Hz * Stray);
    // At DC the stray capacitance carries nothing, so open clips remain open there.
    return Admittance == TZ(0) ? OpenCircuit : 1.0L / Admittance;
}

void TSimBench::SetDrive(std::vector<long double> Period, DWORD Rate) {
    std::lock_guard Guard(FLock);
    FDrive = std::move(Period);
    FDriveRate = Rate;
    Recompute();
}

void TSimBench::Recompute() {
    const std::size_t N = FDrive.size();
    // An empty response is what tells Render that there is no drive.
    if (N == 0) {
        FResponse[0].clear();
        FResponse[1].clear();
        return;
    }
    TSpectrum Drive(FDrive.begin(), FDrive.end());
    Dft(Drive, false);
    // Must come before the loop over the channels, whose transfers depend on the current found
    // here.
    SolveCurrentLocked(Drive);
    for (unsigned Channel = 0; Channel < 2; ++Channel) {
        TSpectrum Response(N);
        // Only bins up to N / 2 are evaluated; each mirror bin N - K gets the conjugate gain,
        // which keeps the result real. With N = 480 at 48000 frames/s, bin 10 stands for 1000 Hz.
        for (std::size_t K = 0; K <= N / 2; ++K) {
            std::complex<long double> H =
                TransferLocked(Channel, static_cast<long double>(K) * FDriveRate / N);
            // A real period needs a real gain at DC and at the Nyquist bin.
            if (K == 0 || 2 * K == N) H = H.real();
            Response[K] = H * Drive[K];
            if (K != 0 && 2 * K != N) Response[N - K] = std::conj(H) * Drive[N - K];
        }
        // Cleared even without a clock offset, so that no lines of an earlier response remain.
        FLines[Channel].clear();
        if (FImperfections.ClockPpm != 0) {
            // Lines far below the strongest are the 16-bit steps of the
            // played period; they are left out of the reading between samples.
            long double Strongest = 0;
            for (std::size_t K = 0; K <= N / 2; ++K) Strongest = std::max(Strongest, std::abs(Response[K]));
            for (std::size_t K = 0; K <= N / 2; ++K)
                if (std::abs(Response[K]) > 1e-4L * Strongest) {
                    // A bin and its mirror together make twice the real part of one, while DC and
                    // Nyquist have no mirror. A line of amplitude 0.5 with N = 480 has a bin of
                    // 120, and 2 * 120 / 480 gives 0.5 back.
                    const long double Weight = K == 0 || 2 * K == N ? 1 : 2;
                    FLines[Channel].push_back(
                        {static_cast<double>(K),
                         std::complex<double>(Weight * Response[K] / static_cast<long double>(N))});
                }
        }
        Dft(Response, true);
        FResponse[Channel].resize(N);
        for (std::size_t I = 0; I < N; ++I) FResponse[Channel][I] = static_cast<double>(Response[I].real());
    }
}

void TSimBench::RenderDrifted(std::uint64_t Phase, DWORD Frames, std::vector<double> (&Response)[2]) const {
    // Frame j of the capture lies at (Phase + j)/(1 + ppm·1e-6) on the
    // playback's clock; each line is turned sample by sample from there.
    const std::size_t N = FResponse[0].size();
    // At +100 ppm the ratio is about 0.9999, so 48000 captured frames cover some 47995.2 samples
    // of the loop.
    const long double Ratio = 1 / (1 + FImperfections.ClockPpm * 1e-6L);
    // Each line makes whole turns in N samples, so taking the remainder changes no value, and it
    // keeps the angle small enough for double when Phase is large.
    const long double Start = std::fmod(static_cast<long double>(Phase) * Ratio, static_cast<long double>(N));
    for (unsigned Channel = 0; Channel < 2; ++Channel) {
        Response[Channel].assign(Frames, 0);
        for (const TLine& Line : FLines[Channel]) {
            const long double Turn = TwoPi * Line.Cycles / static_cast<long double>(N);
            std::complex<double> Phasor =
                Line.Coefficient * std::polar(1.0, static_cast<double>(Turn * Start));
            // One multiplication per frame replaces a sine and a cosine. The phasor is set anew
            // from Start in each call, so its rounding errors do not build up over a long capture.
            const std::complex<double> Step = std::polar(1.0, static_cast<double>(Turn * Ratio));
            for (DWORD Frame = 0; Frame < Frames; ++Frame) {
                Response[Channel][Frame] += Phasor.real();
                Phasor *= Step;
            }
        }
    }
}

void TSimBench::Render(const WAVEFORMATEX& Format, std::uint64_t Phase, bool Driven, char* Data,
                       DWORD Frames) {
    std::lock_guard Guard(FLock);
    const std::size_t N = FResponse[0].size();
    // If one of these conditions fails, the frames hold just offset, hum and noise, and neither
    // Index nor the response is used.
    Driven = Driven && N != 0 && FInputSignal && Format.nSamplesPerSec == FDriveRate;
    const TImperfections& I = FImperfections;
    const unsigned Channels = Format.nChannels;
    // Other widths are written as unsigned 8-bit samples, where silence is lrint(127.5) = 128.
    const bool Wide = Format.wBitsPerSample == 16;
    // The range from -1 to 1 is divided into 2^AdcBits steps: 8 bits give 2 / 256 = 2^-7.
    const double Step = I.AdcBits > 0 ? std::ldexp(1.0, 1 - static_cast<int>(I.AdcBits)) : 0;
    const double Noise = static_cast<double>(I.NoiseRms);
    const double Clip = static_cast<double>(I.ClipLevel);
    double Scale[2];
    double Offset[2];
    for (unsigned C = 0; C < 2; ++C) {
        Scale[C] = static_cast<double>(FInputLevel[C] * I.Gain[C] * FOutputLevel);
        Offset[C] = static_cast<double>(I.Offset[C]);
    }
    // A squared sine holds its 2nd harmonic at half amplitude and a cubed one its 3rd at a
    // quarter, hence the factors 2 and 4 for a full-scale sine.
    double A2[2], A3[2];
    for (unsigned C = 0; C < 2; ++C) {
        A2[C] = static_cast<double>(2 * I.Harmonic2[C]);
        A3[C] = static_cast<double>(4 * I.Harmonic3[C]);
    }
    const bool Drifted = Driven && I.ClockPpm != 0;
    std::vector<double> DriftedResponse[2];
    if (Drifted) RenderDrifted(Phase, Frames, DriftedResponse);
    const double HumStep =
        static_cast<double>(TwoPi * I.HumHz / static_cast<long double>(Format.nSamplesPerSec));
    std::size_t Index = Driven ? Phase % N : 0;
    for (DWORD Frame = 0; Frame < Frames; ++Frame) {
        const double Hum = I.HumLevel > 0 ? static_cast<double>(I.HumLevel) *
                                                std::sin(HumStep * static_cast<double>(FHumFrames + Frame))
                                          : 0;
        for (unsigned Channel = 0; Channel < Channels; ++Channel) {
            // Channels beyond the second repeat the right input; a mono capture gets the left one.
            const unsigned C = std::min(Channel, 1u);
            double Value = Offset[C] + Hum;
            if (Driven) Value += Scale[C] * (Drifted ? DriftedResponse[C][Frame] : FResponse[C][Index]);
            // Offset and hum are already in Value, so they are distorted along with the signal.
            Value += (A2[C] + A3[C] * Value) * Value * Value;
            // Noise is added before the clipping, so it cannot carry a sample past ClipLevel.
            if (Noise > 0) Value += Noise * FNoise(FNoiseSource);
            // std::clamp needs its bounds in order, so ClipLevel must not be negative.
            Value = std::clamp(Value, -Clip, Clip);
            if (Step > 0) Value = static_cast<double>(std::lrint(Value / Step)) * Step;
            // lrint rounds halves to even, as the sample routines of the devices do.
            if (Wide) {
                // A value of 1.0 gives 32767.5, which rounds to 32768 and is clamped to 32767;
                // -1.0 rounds to -32768 and fits.
                const auto Sample =
                    static_cast<std::int16_t>(std::clamp(std::lrint(Value * 32767.5), -32768L, 32767L));
                // Copied bytewise because Data is a char pointer and need not be aligned for a
                // 16-bit write.
                std::memcpy(Data, &Sample, sizeof Sample);
                Data += sizeof Sample;
            } else {
                *Data++ = static_cast<char>(
                    static_cast<std::uint8_t>(std::clamp(std::lrint(Value * 127.5 + 127.5), 0L, 255L)));
            }
        }
        if (Driven && ++Index == N) Index = 0;
    }
    // Counts every rendered frame, with or without drive or hum, so the hum's phase runs on
    // without a jump from one call to the next.
    FHumFrames += Frames;
}

}  // namespace platform::sim
