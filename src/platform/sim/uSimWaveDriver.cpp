/*
 * Answers capability queries and opens streams on the simulated card. GetDevCaps and Open pick the
 * fault table and the configuration of the requested direction, and ask the fault point before
 * doing anything else. Open then tests format and flags, takes the core's lock, lets the streams
 * catch up and gives the caller ownership of a new stream. The core keeps just a plain pointer to
 * it, which marks that direction as taken until the stream's Close or destructor clears it.
 */
#include "uSimWaveDriver.h"

#include <algorithm>

#include "uSimStreams.h"

namespace platform::sim {
namespace {

// A zero rate, width or channel count in a rule matches any value, and its flags match when all of
// them are set in Flags. A rule with rate 96000 and zeros elsewhere thus refuses 96000 Hz at every
// width and channel count.
bool Refuses(const TSimDeviceConfig& Config, const WAVEFORMATEX& Format, DWORD Flags) {
    if (Format.nChannels > Config.Channels) return true;
    return std::any_of(Config.Refused.begin(), Config.Refused.end(), [&](const TFormatRule& Rule) {
        return (Rule.Rate == 0 || Rule.Rate == Format.nSamplesPerSec) &&
               (Rule.Bits == 0 || Rule.Bits == Format.wBitsPerSample) &&
               (Rule.Channels == 0 || Rule.Channels == Format.nChannels) &&
               (Flags & Rule.Flags) == Rule.Flags;
    });
}

}  // namespace

UINT TSimWaveDriver::GetNumDevs(TWaveDirection) { return 1; }

MMRESULT TSimWaveDriver::GetDevCaps(TWaveDirection Direction, UINT, TWaveDeviceCaps& Caps) {
    const bool Output = Direction == TWaveDirection::Output;
    if (const MMRESULT Code =
            (Output ? FCore->OutputFaults : FCore->InputFaults)[TWaveCall::GetDevCaps].Check())
        return Code;
    const TSimDeviceConfig& Config = Output ? FCore->Output : FCore->Input;
    Caps = {};
    Caps.Name = SimDeviceName;
    Caps.Formats = Config.Formats;
    Caps.Channels = Config.Channels;
    Caps.Support = Output ? Config.Support : 0;
    Caps.DriverVersion = 0x0100;
    return MMSYSERR_NOERROR;
}

MMRESULT TSimWaveDriver::Open(TWaveDirection Direction, UINT, const WAVEFORMATEX& Format, DWORD Flags,
                              TWaveBufferSink& Sink, std::unique_ptr<TWaveStream>& Stream) {
    const bool Output = Direction == TWaveDirection::Output;
    if (const MMRESULT Code = (Output ? FCore->OutputFaults : FCore->InputFaults)[TWaveCall::Open].Check())
        return Code;
    const TSimDeviceConfig& Config = Output ? FCore->Output : FCore->Input;
    if (Refuses(Config, Format, Flags)) return WAVERR_BADFORMAT;
    // Comes after the format test, so a refused format is reported as such even when
    // WAVE_ALLOWSYNC is missing too.
    if (Output && (Config.Support & WAVECAPS_SYNC) && !(Flags & WAVE_ALLOWSYNC)) return WAVERR_SYNC;
    std::lock_guard Guard(FCore->Lock());
    FCore->CatchUp();
    if (Output) {
        // Tested under the lock, so two concurrent opens can't both find the direction free.
        if (FCore->OutputStream) return MMSYSERR_ALLOCATED;
        auto Opened = std::make_unique<TSimOutStream>(FCore, Sink, Format);
        FCore->OutputStream = Opened.get();
        Stream = std::move(Opened);
    } else {
        if (FCore->InputStream) return MMSYSERR_ALLOCATED;
        auto Opened = std::make_unique<TSimInStream>(FCore, Sink, Format);
        FCore->InputStream = Opened.get();
        Stream = std::move(Opened);
    }
    return MMSYSERR_NOERROR;
}

}  // namespace platform::sim
