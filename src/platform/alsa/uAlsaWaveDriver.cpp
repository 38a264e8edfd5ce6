/*
 * Presents the entries of a device table as numbered wave devices and turns one of them into a
 * stream. The number is an index into the table's list for one direction, so inputs and outputs
 * are counted separately. Opening makes a worker with a deadline, opens the PCM on it and hands
 * both over to the playback or capture stream, which owns them from then on. Streams of both kinds
 * share the one FPlaybacks.
 */
#include "uAlsaWaveDriver.h"

#include <alsa/version.h>

#include <cerrno>

#include "uAlsaCapture.h"
#include "uAlsaPlayback.h"
#include "uAlsaResult.h"

namespace platform::alsa {

TAlsaWaveDriver::TAlsaWaveDriver(std::shared_ptr<TAlsaDeviceTable> Devices)
    : FDevices(std::move(Devices)), FPlaybacks(std::make_shared<TAlsaPlaybacks>()) {}

UINT TAlsaWaveDriver::GetNumDevs(TWaveDirection Direction) {
    return static_cast<UINT>(FDevices->Devices(Direction).size());
}

MMRESULT TAlsaWaveDriver::GetDevCaps(TWaveDirection Direction, UINT Device, TWaveDeviceCaps& Caps) {
    const auto& Devices = FDevices->Devices(Direction);
    // Device is unsigned, so an id of -1 arrives as 0xFFFFFFFF and is refused here too.
    if (Device >= Devices.size()) return MMSYSERR_BADDEVICEID;
    Caps.Name = Devices[Device].Name;
    Caps.Formats = Devices[Device].Formats;
    Caps.Channels = Devices[Device].Channels;
    Caps.Support = 0;
    // Dropping the lowest byte leaves major and minor: alsa-lib 1.2.9 is 0x010209 and becomes
    // 0x0102.
    Caps.DriverVersion = SND_LIB_VERSION >> 8;
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaWaveDriver::Open(TWaveDirection Direction, UINT Device, const WAVEFORMATEX& Format, DWORD,
                               TWaveBufferSink& Sink, std::unique_ptr<TWaveStream>& Stream) {
    const auto& Devices = FDevices->Devices(Direction);
    if (Device >= Devices.size()) return MMSYSERR_BADDEVICEID;
    const TPcmDevice& Found = Devices[Device];
    TPcm Pcm;
    TPcmSetup Setup;
    // The worker the stream goes on using for its calls that may block.
    auto Calls = std::make_unique<TBoundedCalls>(PcmDeadline);
    // Stream is assigned after the PCM is open, so a failed open leaves the caller's pointer as it
    // was.
    if (const int Error = OpenPcm(Found.Pcm, Direction, Format, *Calls, Pcm, Setup); Error < 0)
        // Busy: another program has the device.
        return Error == -EBUSY ? MMSYSERR_ALLOCATED : AlsaResult(Error);
    if (Direction == TWaveDirection::Output)
        Stream = std::make_unique<TAlsaPlayback>(std::move(Pcm), std::move(Calls), Setup, Format, Sink,
                                                 Found.Name, FPlaybacks);
    else
        Stream = std::make_unique<TAlsaCapture>(std::move(Pcm), std::move(Calls), Setup, Format, Sink,
                                                Found.Name, FPlaybacks);
    return MMSYSERR_NOERROR;
}

bool TAlsaWaveDriver::GetResultText(MMRESULT Code, std::string& Text) { return AlsaResultText(Code, Text); }

}  // namespace platform::alsa
