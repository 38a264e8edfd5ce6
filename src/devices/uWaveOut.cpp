#include "uWaveOut.h"

#include <cstring>

#include "uSystem.h"

using namespace platform;

namespace {

constexpr std::uint32_t BlockFlags = GMEM_FIXED | GMEM_DDESHARE | GMEM_NODISCARD | GMEM_NOCOMPACT;
constexpr UINT HeaderSize = sizeof(WAVEHDR);

}  // namespace

TWaveOut::TWaveOut(void* AOwner, TMessageCallback AOnMessage, bool& Ok)
    : TMMWinControl(AOwner, std::move(AOnMessage)) {
    LogName = "WaveOut";
    Ok = false;
    LogInfo("Creating ...");
    const std::int32_t Count = GetDeviceCount();
    for (std::int32_t Index = 0; Index < Count; ++Index)
        if (IsDeviceValid(Index)) {
            DeviceIndex = Index;
            break;
        }
    if (DeviceIndex == -1) {
        LogError("Devices not found.");
        return;
    }
    Ok = ChooseFormat();
}

TWaveOut::~TWaveOut() {
    Close();
    if (!PumpWhile([this] { return Active || FDeviceOpen; }, CloseWaitBound))
        LogError("Destroy: Can not close device.");
    ReleaseHeaders(std::move(Buffers));
}

std::int32_t TWaveOut::GetDeviceCount() const { return static_cast<std::int32_t>(waveOutGetNumDevs()); }

std::string TWaveOut::GetDeviceName(std::int32_t Index) {
    Caps = {};
    waveOutGetDevCapsA(static_cast<UINT>(Index), &Caps, sizeof Caps);
    return std::string(Caps.szPname, strnlen(Caps.szPname, sizeof Caps.szPname));
}

bool TWaveOut::IsDeviceValid(std::int32_t Index) {
    if (Index < 0) return false;
    Caps = {};
    return waveOutGetDevCapsA(static_cast<UINT>(Index), &Caps, sizeof Caps) == MMSYSERR_NOERROR &&
           Caps.dwFormats != 0;
}

void TWaveOut::SetDeviceIndex(std::int32_t Index) {
    if (Active || !IsDeviceValid(Index)) return;
    DeviceIndex = Index;
    ChooseFormat();
}

void TWaveOut::SetSampling(std::uint32_t Rate) {
    if (!Active) Format.nSamplesPerSec = Rate;
}

void TWaveOut::SetBits(std::uint16_t Bits) {
    if (!Active) Format.wBitsPerSample = Bits;
}

std::string TWaveOut::GetFormatText() const {
    return "Channels=" + std::to_string(GetChannels()) + ", Sampling=" + std::to_string(GetSampling()) +
           ", Bits=" + std::to_string(GetBits());
}

std::string TWaveOut::GetErrorText() const {
    if (LastResult == MMSYSERR_NOERROR) return {};
    char Text[128] = {};
    waveOutGetErrorTextA(LastResult, Text, sizeof Text);
    return std::string(Text, strnlen(Text, sizeof Text));
}

bool TWaveOut::ChooseFormat() {
    if (Active || !IsDeviceValid(DeviceIndex)) return false;
    Caps = {};
    waveOutGetDevCapsA(static_cast<UINT>(DeviceIndex), &Caps, sizeof Caps);
    FormatFromCaps(Caps.dwFormats, Format);
    OpenFlags = CALLBACK_WINDOW;
    if ((Caps.dwSupport & WAVECAPS_SYNC) == WAVECAPS_SYNC) OpenFlags |= WAVE_ALLOWSYNC;
    if (!TryFormat()) {
        LogError("\"" + GetDeviceName(DeviceIndex) + "\": Invalid wave format: " + GetFormatText() + ".");
        return false;
    }
    const DWORD SavedFlags = OpenFlags;
    if (Format.nSamplesPerSec == 44100) {
        Format.nSamplesPerSec = 48000;
        if (!TryFormat()) {
            Format.nSamplesPerSec = 44100;
        } else {
            OpenFlags |= WAVE_FORMAT_DIRECT;
            if (!TryFormat()) OpenFlags = SavedFlags;
            // Doubling stops at the first refused rate; past 200000 Hz the
            // rate goes back to 48000.
            DWORD Last;
            for (;;) {
                Last = Format.nSamplesPerSec;
                Format.nSamplesPerSec = 2 * Last;
                if (Format.nSamplesPerSec > 200000) {
                    Last = 48000;
                    break;
                }
                if (!TryFormat()) break;
            }
            Format.nSamplesPerSec = Last;
        }
    }
    LogInfo("\"" + GetDeviceName(DeviceIndex) + "\": Set format: " + GetFormatText() + ".");
    return true;
}

bool TWaveOut::TryFormat() {
    CompleteFormat(Format);
    Probing = true;
    LastResult = waveOutOpen(&DeviceHandle, static_cast<UINT>(DeviceIndex), &Format, Handle(), 0, OpenFlags);
    if (LastResult != MMSYSERR_NOERROR) return false;
    // The open notification closes the test device and the close
    // notification clears Probing. A device that cannot be closed must not
    // hang the caller.
    if (!PumpWhile([this] { return Probing; }, CloseWaitBound)) {
        LogError("Format test: Can not close device.");
        return false;
    }
    return true;
}

void TWaveOut::Open() {
    if (DeviceIndex == -1 || Active || FDeviceOpen) return;
    CompleteFormat(Format);
    Probing = false;
    LastResult = waveOutOpen(&DeviceHandle, static_cast<UINT>(DeviceIndex), &Format, Handle(), 0, OpenFlags);
    if (LastResult != MMSYSERR_NOERROR)
        LogError("Open: " + GetErrorText());
    else
        FDeviceOpen = true;
}

TStimulusTarget TWaveOut::StimulusTarget() {
    return {Active, GetChannels(), GetSampling(), Signal, BufferLength, *this, [this] { Open(); }};
}

void TWaveOut::MultiSin(std::int32_t MaxTone, std::int32_t ToneStep, std::int32_t BaseLength) {
    ::MultiSin(StimulusTarget(), MaxTone, ToneStep, BaseLength);
}

void TWaveOut::Trapezium(long double Ramp, long double Plateau) {
    ::Trapezium(StimulusTarget(), Ramp, Plateau);
}

bool TWaveOut::AllocateBuffers() {
    CompleteFormat(Format);
    Buffers.resize(2);
    for (std::size_t N = 0; N < Buffers.size(); ++N) {
        WAVEHDR& Header = Buffers[N];
        Header = {};
        Header.dwBufferLength = Format.nBlockAlign * static_cast<DWORD>(BufferLength);
        Header.lpData = static_cast<char*>(GlobalAlloc(BlockFlags, Header.dwBufferLength));
        if (Header.lpData == nullptr) {
            LogError("Can not allocate buffer #" + std::to_string(N) + ".");
            return false;
        }
        Header.dwLoops = 0xFFFFFFFF;
        if (N == 0) Header.dwFlags = WHDR_BEGINLOOP;
        if (N == Buffers.size() - 1) Header.dwFlags |= WHDR_ENDLOOP;
    }
    return true;
}

bool TWaveOut::ReleaseBuffers() {
    for (std::size_t N = 0; N < Buffers.size(); ++N) {
        WAVEHDR& Header = Buffers[N];
        LastResult = waveOutUnprepareHeader(DeviceHandle, &Header, HeaderSize);
        if (LastResult != MMSYSERR_NOERROR) {
            LogError("Unprepare header #" + std::to_string(N) + ": " + GetErrorText());
            return false;
        }
        Header.lpData = static_cast<char*>(GlobalFree(Header.lpData));
        if (Header.lpData != nullptr) {
            LogError("Can not free handle #" + std::to_string(N) + ".");
            return false;
        }
    }
    return true;
}

void TWaveOut::Close() {
    if (QueuedCount > 0) {
        // First stage: the driver hands both buffers back, the last one
        // calls Close again.
        Stopping = true;
        LastResult = waveOutReset(DeviceHandle);
        if (LastResult != MMSYSERR_NOERROR) LogError("Close: Reset: " + GetErrorText());
    } else if (FDeviceOpen) {
        // Second stage, also for a device whose start failed.
        if (!ReleaseBuffers()) return;
        Stopping = false;
        LastResult = waveOutClose(DeviceHandle);
        if (LastResult != MMSYSERR_NOERROR)
            LogError("Close: " + GetErrorText());
        else
            FDeviceOpen = false;
    }
}

void TWaveOut::WndProc(const TMessage& Message) {
    switch (Message.Msg) {
        case MM_WOM_OPEN:
            MMWomOpen();
            break;
        case MM_WOM_DONE:
            MMWomDone(Message);
            break;
        case MM_WOM_CLOSE:
            MMWomClose();
            break;
        default:
            break;
    }
}

void TWaveOut::MMWomOpen() {
    if (Probing) {
        waveOutClose(DeviceHandle);
        return;
    }
    // Closed again before this notification came.
    if (!FDeviceOpen) return;
    Stopping = false;
    if (!AllocateBuffers()) return;
    for (std::size_t N = 0; N < Buffers.size(); ++N) {
        WAVEHDR& Header = Buffers[N];
        if (!FillBuffer(Header, Signal, BufferLength, GetChannels(), GetBits(), *this)) return;
        LastResult = waveOutPrepareHeader(DeviceHandle, &Header, HeaderSize);
        if (LastResult != MMSYSERR_NOERROR) {
            LogError("Prepare header #" + std::to_string(N) + ": " + GetErrorText());
            return;
        }
        LastResult = waveOutWrite(DeviceHandle, &Header, HeaderSize);
        if (LastResult != MMSYSERR_NOERROR) {
            LogError("Write header #" + std::to_string(N) + ": " + GetErrorText());
            return;
        }
        ++QueuedCount;
    }
    Active = true;
    if (OnStart) OnStart(this);
    LogInfo("Start: " + GetFormatText() + ".");
}

void TWaveOut::MMWomDone(const TMessage& Message) {
    if (Message.WParam != DeviceHandle) return;
    auto* Header = reinterpret_cast<WAVEHDR*>(Message.LParam);
    if (Stopping) {
        --QueuedCount;
        if (QueuedCount == 0) {
            Stopping = false;
            Close();
        }
    } else {
        // Only when the driver ended the loop.
        waveOutWrite(DeviceHandle, Header, HeaderSize);
    }
}

void TWaveOut::MMWomClose() {
    if (Probing) {
        Probing = false;
    } else if (!Stopping) {
        Active = false;
        LogInfo("Stop.");
        if (OnStop) OnStop(this);
    }
}
