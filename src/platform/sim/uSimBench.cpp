#include "uSimBench.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "uSimPeriodDft.h"

namespace platform::sim {

TImperfections TImperfections::Realistic() {
    TImperfections Result;
    Result.Gain[0] = 1;
    Result.Gain[1] = 0.97L;
    Result.Offset[0] = 0.002L;
    Result.Offset[1] = -0.0015L;
    Result.NoiseRms = 1 / 32768.0L;
    return Result;
}

TSimBench::TSimBench() {
    std::string Unused;
    TSimComponent::Parse("1mH", FComponent, Unused);
    FNoiseSource.seed(FImperfections.NoiseSeed);
}

void TSimBench::SetFixture(TFixture Fixture) {
    std::lock_guard Guard(FLock);
    FFixture = Fixture;
    Recompute();
}

TFixture TSimBench::GetFixture() const {
    std::lock_guard Guard(FLock);
    return FFixture;
}

bool TSimBench::SetComponent(const std::string& Text, std::string& Error) {
    TSimComponent Component;
    if (!TSimComponent::Parse(Text, Component, Error)) return false;
    std::lock_guard Guard(FLock);
    FComponent = std::move(Component);
    Recompute();
    return true;
}

std::string TSimBench::GetComponentText() const {
    std::lock_guard Guard(FLock);
    return FComponent.Text();
}

void TSimBench::SetRefResistor(long double Ohms) {
    std::lock_guard Guard(FLock);
    FRefResistor = Ohms;
    Recompute();
}

long double TSimBench::GetRefResistor() const {
    std::lock_guard Guard(FLock);
    return FRefResistor;
}

void TSimBench::SetImperfections(const TImperfections& Imperfections) {
    std::lock_guard Guard(FLock);
    FImperfections = Imperfections;
    FNoiseSource.seed(Imperfections.NoiseSeed);
    FNoise.reset();
    Recompute();
}

TImperfections TSimBench::GetImperfections() const {
    std::lock_guard Guard(FLock);
    return FImperfections;
}

void TSimBench::SetOutputLevel(long double Factor) {
    std::lock_guard Guard(FLock);
    FOutputLevel = Factor;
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

std::complex<long double> TSimBench::Transfer(unsigned Channel, long double Hz) const {
    std::lock_guard Guard(FLock);
    return TransferLocked(Channel, Hz);
}

std::complex<long double> TSimBench::TransferLocked(unsigned Channel, long double Hz) const {
    if (FFixture == TFixture::Calibration || Channel == 0) return 1;
    // The right input sees the divider of the component and the reference
    // resistor, which the input's own impedance loads.
    long double Load = FRefResistor;
    const long double Input = FImperfections.InputImpedance;
    if (Input > 0) Load = Load * Input / (Load + Input);
    const std::complex<long double> Z = FComponent.Impedance(Hz);
    if (TSimComponent::IsOpen(Z) || Load == 0) return 0;
    return Load / (Z + Load);
}

void TSimBench::SetDrive(std::vector<long double> Period, DWORD Rate) {
    std::lock_guard Guard(FLock);
    FDrive = std::move(Period);
    FDriveRate = Rate;
    Recompute();
}

void TSimBench::Recompute() {
    const std::size_t N = FDrive.size();
    if (N == 0) {
        FResponse[0].clear();
        FResponse[1].clear();
        return;
    }
    TSpectrum Drive(FDrive.begin(), FDrive.end());
    Dft(Drive, false);
    for (unsigned Channel = 0; Channel < 2; ++Channel) {
        TSpectrum Response(N);
        for (std::size_t K = 0; K <= N / 2; ++K) {
            std::complex<long double> H =
                TransferLocked(Channel, static_cast<long double>(K) * FDriveRate / N);
            // A real period needs a real gain at DC and at the Nyquist bin.
            if (K == 0 || 2 * K == N) H = H.real();
            Response[K] = H * Drive[K];
            if (K != 0 && 2 * K != N) Response[N - K] = std::conj(H) * Drive[N - K];
        }
        Dft(Response, true);
        FResponse[Channel].resize(N);
        for (std::size_t I = 0; I < N; ++I) FResponse[Channel][I] = static_cast<double>(Response[I].real());
    }
}

void TSimBench::Render(const WAVEFORMATEX& Format, std::uint64_t Phase, bool Driven, char* Data,
                       DWORD Frames) {
    std::lock_guard Guard(FLock);
    const std::size_t N = FResponse[0].size();
    Driven = Driven && N != 0 && FInputSignal && Format.nSamplesPerSec == FDriveRate;
    const TImperfections& I = FImperfections;
    const unsigned Channels = Format.nChannels;
    const bool Wide = Format.wBitsPerSample == 16;
    const double Step = I.AdcBits > 0 ? std::ldexp(1.0, 1 - static_cast<int>(I.AdcBits)) : 0;
    const double Noise = static_cast<double>(I.NoiseRms);
    const double Clip = static_cast<double>(I.ClipLevel);
    double Scale[2];
    double Offset[2];
    for (unsigned C = 0; C < 2; ++C) {
        Scale[C] = static_cast<double>(FInputLevel[C] * I.Gain[C] * FOutputLevel);
        Offset[C] = static_cast<double>(I.Offset[C]);
    }
    std::size_t Index = Driven ? Phase % N : 0;
    for (DWORD Frame = 0; Frame < Frames; ++Frame) {
        for (unsigned Channel = 0; Channel < Channels; ++Channel) {
            const unsigned C = std::min(Channel, 1u);
            double Value = Offset[C];
            if (Driven) Value += Scale[C] * FResponse[C][Index];
            if (Noise > 0) Value += Noise * FNoise(FNoiseSource);
            Value = std::clamp(Value, -Clip, Clip);
            if (Step > 0) Value = static_cast<double>(std::lrint(Value / Step)) * Step;
            // lrint rounds halves to even, as the sample routines of the devices do.
            if (Wide) {
                const auto Sample =
                    static_cast<std::int16_t>(std::clamp(std::lrint(Value * 32767.5), -32768L, 32767L));
                std::memcpy(Data, &Sample, sizeof Sample);
                Data += sizeof Sample;
            } else {
                *Data++ = static_cast<char>(
                    static_cast<std::uint8_t>(std::clamp(std::lrint(Value * 127.5 + 127.5), 0L, 255L)));
            }
        }
        if (Driven && ++Index == N) Index = 0;
    }
}

}  // namespace platform::sim
