#include "uCommon.h"

#include <cmath>

void TLogSource::LogError(const std::string& Text) const {
    if (OnMessage) OnMessage(LogName + ": " + Text, false);
}

void TLogSource::LogInfo(const std::string& Text) const {
    if (OnMessage) OnMessage(LogName + ": " + Text, true);
}

void TSignalProcessing::AddProcessor(TProcessorCallback Processor) {
    FProcessors.push_back(std::move(Processor));
}

std::int32_t TSignalProcessing::Process(TDataMatrix& Block) {
    // By index and on a copy of the callback: a processor may register
    // another one while it runs, which can move the list.
    for (std::size_t Index = 0; Index < FProcessors.size(); ++Index) {
        const TProcessorCallback Processor = FProcessors[Index];
        if (!Processor) continue;
        const std::int32_t Result = Processor(Block);
        if (Result != 0) return Result;
    }
    return 0;
}

void FormatFromCaps(std::uint32_t Formats, platform::WAVEFORMATEX& Format) {
    std::uint32_t Mask = Formats;
    std::uint32_t Rate = 11025;
    // Higher groups than 44100 Hz stay in the mask and take part in the bits
    // and channel tests below.
    while ((Mask >> 4) != 0) {
        Mask >>= 4;
        Rate *= 2;
        if (Rate >= 44100) break;
    }
    std::uint16_t Bits = 8;
    if ((Mask >> 2) != 0) {
        Bits = 16;
        Mask >>= 2;
    }
    Format.nSamplesPerSec = Rate;
    Format.wBitsPerSample = Bits;
    Format.nChannels = Mask > 1 ? 2 : 1;
}

void CompleteFormat(platform::WAVEFORMATEX& Format) {
    Format.nBlockAlign = static_cast<platform::WORD>((Format.wBitsPerSample / 8) * Format.nChannels);
    Format.nAvgBytesPerSec = Format.nSamplesPerSec * Format.nBlockAlign;
    Format.wFormatTag = platform::WAVE_FORMAT_PCM;
    Format.cbSize = 0;
}

namespace {

// Round(Value) to nearest with halves to even when it lies in Low .. High;
// NaN and anything outside give false.
bool RoundInto(long double Value, long double Low, long double High, long double& Rounded) {
    if (std::isnan(Value)) return false;
    Rounded = std::nearbyint(Value);
    return Rounded >= Low && Rounded <= High;
}

}  // namespace

bool StoreSample8(std::uint8_t& Dest, long double Value) {
    long double Rounded;
    if (!RoundInto(Value * 127.5L + 127.5L, 0, 255, Rounded)) return false;
    Dest = static_cast<std::uint8_t>(Rounded);
    return true;
}

bool StoreSample16(std::int16_t& Dest, long double Value) {
    long double Rounded;
    if (!RoundInto(Value * 32767.5L, -32768, 32767, Rounded)) return false;
    Dest = static_cast<std::int16_t>(Rounded);
    return true;
}

long double ReadSample8(const std::uint8_t* Source) { return (*Source - 127.5L) * (1 / 127.5L); }

long double ReadSample16(const std::int16_t* Source) { return *Source * (1 / 32767.5L); }
