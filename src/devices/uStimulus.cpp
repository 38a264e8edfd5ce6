#include "uStimulus.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>

namespace {

constexpr long double PeakLevel = 0.45L;
// The full distance from -PeakLevel to +PeakLevel, 2 * 0.45, so the two constants must change
// together.
constexpr long double Swing = 0.9L;

// Round to nearest, halves to even, for a count of samples; anything that is
// not a finite number of int32 range is a build failure.
std::int32_t RoundCount(long double Value) {
    if (!std::isfinite(Value)) throw std::range_error("sample count not finite");
    const long double Rounded = std::nearbyint(Value);
    // Tested before the cast, because converting a floating value outside the int32 range is
    // undefined.
    if (Rounded < INT32_MIN || Rounded > INT32_MAX) throw std::range_error("sample count out of range");
    return static_cast<std::int32_t>(Rounded);
}

// Every channel gets channel 0's table.
void CopyChannelZero(TDataMatrix& Signal) {
    for (std::size_t c = 1; c < Signal.size(); ++c) Signal[c] = Signal[0];
}

void BuildMultiSin(const TStimulusTarget& Target, std::int32_t MaxTone, std::int32_t ToneStep,
                   std::int32_t BaseLength) {
    Target.BufferLength = MultiSinLength(Target.Sampling);
    TDataMatrix& Signal = Target.Signal;
    Signal.assign(Target.Channels, TDataVector(static_cast<std::size_t>(Target.BufferLength)));
    if (Signal.empty()) throw std::range_error("no output channel");

    const long double TwoPi = 2 * std::numbers::pi_v<long double>;
    const std::uint32_t Divisor = static_cast<std::uint32_t>(BaseLength) - 1;
    TDataVector& Table = Signal[0];
    long double Max = 0;
    for (std::size_t i = 0; i < Table.size(); ++i) {
        long double x = 0;
        for (std::int64_t g = 0; g <= MaxTone; ++g) {
            const std::uint32_t Shift = static_cast<std::uint32_t>(g * ToneStep) & 31;
            const std::uint32_t Tone = std::uint32_t{1} << Shift;
            x += std::sin(TwoPi * Tone * static_cast<long double>(i) / Divisor);
        }
        Table[i] = x;
        if (x > Max) Max = x;
    }
    // Max is the largest signed sample; without a positive one the scale
    // factor does not exist.
    if (!(Max > 0)) throw std::range_error("no positive sample");
    const long double Scale = PeakLevel / Max;
    for (long double& Sample : Table) Sample *= Scale;
    CopyChannelZero(Signal);
}

void BuildTrapezium(const TStimulusTarget& Target, long double Ramp, long double Plateau) {
    const long double RampSamples = Target.Sampling * Ramp;
    // A ramp shorter than one sample, a negative one or NaN becomes one sample, which keeps R at 1
    // or more for the divisions below. At 48000 Hz, Ramp 0.001 gives R = 48 and Plateau 0.01 gives
    // P = 480, a period of 2*48 + 2*480 = 1056 samples.
    const std::int32_t R = RoundCount(RampSamples > 1 ? RampSamples : 1);
    const std::int32_t P = RoundCount(Target.Sampling * Plateau);
    if (P < 0) throw std::range_error("negative plateau");
    // Summed in 64 bits, since two doubled int32 counts can exceed int32 before the check.
    const std::int64_t Length = 2 * static_cast<std::int64_t>(R) + 2 * static_cast<std::int64_t>(P);
    if (Length > INT32_MAX) throw std::range_error("table too long");
    Target.BufferLength = static_cast<std::int32_t>(Length);
    TDataMatrix& Signal = Target.Signal;
    Signal.assign(Target.Channels, TDataVector(static_cast<std::size_t>(Length)));
    if (Signal.empty()) throw std::range_error("no output channel");

    TDataVector& Table = Signal[0];
    std::size_t i = 0;
    // k starts at 1 because the period before ended at -0.45, so the seam does not repeat that
    // level. With R = 48 the first sample is 0.9/48 - 0.45 = -0.43125 and the last one +0.45.
    for (std::int32_t k = 1; k <= R; ++k) Table[i++] = k * Swing / R - PeakLevel;
    for (std::int32_t k = 0; k < P; ++k) Table[i++] = PeakLevel;
    for (std::int32_t k = 1; k <= R; ++k) Table[i++] = PeakLevel - k * Swing / R;
    for (std::int32_t k = 0; k < P; ++k) Table[i++] = -PeakLevel;
    CopyChannelZero(Signal);
}

}  // namespace

std::int32_t MultiSinLength(std::uint32_t Sampling) {
    if (Sampling > 150000) return 8192;
    return Sampling < 75000 ? 2048 : 4096;
}

void MultiSin(const TStimulusTarget& Target, std::int32_t MaxTone, std::int32_t ToneStep,
              std::int32_t BaseLength) {
    if (Target.Active) return;
    try {
        BuildMultiSin(Target, MaxTone, ToneStep, BaseLength);
    } catch (...) {
        Target.Log.LogError("Exception in MultiSin");
        return;
    }
    // Outside the try block: an exception of Open is not logged as a build failure but passes to
    // the caller.
    if (Target.Open) Target.Open();
}

void LoopTable(const TStimulusTarget& Target, const TDataVector& Table) {
    if (Target.Active) return;
    try {
        // Checked before Signal is touched, so a refused length leaves the old table in place and
        // the cast to int32 below cannot overflow.
        if (Table.empty() || Table.size() > INT32_MAX) throw std::range_error("table length");
        Target.Signal.assign(Target.Channels, Table);
        if (Target.Signal.empty()) throw std::range_error("no output channel");
        Target.BufferLength = static_cast<std::int32_t>(Table.size());
    } catch (...) {
        Target.Log.LogError("Exception in LoopTable");
        return;
    }
    if (Target.Open) Target.Open();
}

void Trapezium(const TStimulusTarget& Target, long double Ramp, long double Plateau) {
    if (Target.Active) return;
    try {
        BuildTrapezium(Target, Ramp, Plateau);
    } catch (...) {
        Target.Log.LogError("Exception in Trapezium.");
        return;
    }
    if (Target.Open) Target.Open();
}

bool FillBuffer(const platform::WAVEHDR& Header, const TDataMatrix& Signal, std::int32_t BufferLength,
                std::uint16_t Channels, std::uint16_t Bits, const TLogSource& Log) {
    const std::size_t BytesPerSample = Bits / 8;
    const bool Wide = Bits == 16;
    const std::size_t WriterSize = Wide ? sizeof(std::int16_t) : sizeof(std::uint8_t);
    // The table index, separate from frame s: it wraps at channel 0's length, so a table shorter
    // than BufferLength repeats. A channel shorter than channel 0 fails once j passes its end.
    std::size_t j = 0;
    auto Fail = [&] {
        Log.LogError("Error of copy data to header: Count=" + std::to_string(BufferLength) +
                     ", Index=" + std::to_string(j));
        return false;
    };
    for (std::int64_t s = 0; s < BufferLength; ++s) {
        for (std::size_t c = 0; c < Channels; ++c) {
            // For 16-bit stereo, frame 3 of channel 1 starts at byte (2*3 + 1) * 2 = 14.
            const std::size_t Offset = (Channels * static_cast<std::size_t>(s) + c) * BytesPerSample;
            // Signal[c] may be indexed only after c is known to be in range, so the order of these
            // tests matters. Samples written before a failure stay in the buffer.
            if (c >= Signal.size() || j >= Signal[c].size() || Header.lpData == nullptr ||
                Offset + WriterSize > Header.dwBufferLength)
                return Fail();
            if (Wide) {
                std::int16_t Sample;
                if (!StoreSample16(Sample, Signal[c][j])) return Fail();
                std::memcpy(Header.lpData + Offset, &Sample, sizeof Sample);
            } else {
                std::uint8_t Sample;
                if (!StoreSample8(Sample, Signal[c][j])) return Fail();
                std::memcpy(Header.lpData + Offset, &Sample, sizeof Sample);
            }
        }
        if (!Signal.empty() && ++j >= Signal[0].size()) j = 0;
    }
    return true;
}
