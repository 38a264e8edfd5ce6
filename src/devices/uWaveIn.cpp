#include "uWaveIn.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "uSystem.h"

using namespace platform;

namespace {

constexpr std::uint32_t BlockFlags = GMEM_FIXED | GMEM_DDESHARE | GMEM_NODISCARD | GMEM_NOCOMPACT;
constexpr UINT HeaderSize = sizeof(WAVEHDR);

long double ReadPcm8(const char* Sample) {
    return ReadSample8(reinterpret_cast<const std::uint8_t*>(Sample));
}

long double ReadPcm16(const char* Sample) {
    std::int16_t Value;
    std::memcpy(&Value, Sample, sizeof Value);
    return ReadSample16(&Value);
}

}  // namespace

TWaveIn::TWaveIn(void* AOwner, TMessageCallback AOnMessage, bool& Ok)
    : TMMWinControl(AOwner, std::move(AOnMessage)) {
    LogName = "WaveIn";
    Ok = false;
    LogInfo("Creating ...");
    Position.wType = TIME_SAMPLES;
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

TWaveIn::~TWaveIn() {
    Close();
    if (!PumpWhile([this] { return Active || FDeviceOpen; }, CloseWaitBound))
        LogError("Destroy: Can not close device.");
    ReleaseHeaders(std::move(Buffers));
    // The false buffer's header dies with the component; its block is kept if
    // the driver still has it queued.
    if (!(FalseBuffer.dwFlags & WHDR_INQUEUE))
        FalseBuffer.lpData = static_cast<char*>(GlobalFree(FalseBuffer.lpData));
}

std::int32_t TWaveIn::GetDeviceCount() const { return static_cast<std::int32_t>(waveInGetNumDevs()); }

std::string TWaveIn::GetDeviceName(std::int32_t Index) {
    Caps = {};
    waveInGetDevCapsA(static_cast<UINT>(Index), &Caps, sizeof Caps);
    return std::string(Caps.szPname, strnlen(Caps.szPname, sizeof Caps.szPname));
}

bool TWaveIn::IsDeviceValid(std::int32_t Index) {
    if (Index < 0) return false;
    Caps = {};
    return waveInGetDevCapsA(static_cast<UINT>(Index), &Caps, sizeof Caps) == MMSYSERR_NOERROR &&
           Caps.dwFormats != 0;
}

void TWaveIn::SetDeviceIndex(std::int32_t Index) {
    if (Active || !IsDeviceValid(Index)) return;
    DeviceIndex = Index;
    ChooseFormat();
}

void TWaveIn::SetSampling(std::uint32_t Rate) {
    if (!Active && IsDeviceValid(DeviceIndex)) Format.nSamplesPerSec = Rate;
}

void TWaveIn::SetBits(std::uint16_t Bits) {
    if (!Active && IsDeviceValid(DeviceIndex)) Format.wBitsPerSample = Bits;
}

void TWaveIn::SetBufferLength(std::uint32_t Frames) {
    if (!Active) BufferLength = static_cast<std::int32_t>(Frames);
}

std::string TWaveIn::GetFormatText() const {
    return "Channels=" + std::to_string(GetChannels()) + ", Sampling=" + std::to_string(GetSampling()) +
           ", Bits=" + std::to_string(GetBits());
}

std::string TWaveIn::GetErrorText() const {
    if (LastResult == MMSYSERR_NOERROR) return {};
    char Text[128] = {};
    waveInGetErrorTextA(LastResult, Text, sizeof Text);
    return std::string(Text, strnlen(Text, sizeof Text));
}

bool TWaveIn::ChooseFormat() {
    if (Active || !IsDeviceValid(DeviceIndex)) return false;
    Caps = {};
    waveInGetDevCapsA(static_cast<UINT>(DeviceIndex), &Caps, sizeof Caps);
    FormatFromCaps(Caps.dwFormats, Format);
    OpenFlags = CALLBACK_WINDOW;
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

bool TWaveIn::TryFormat() {
    CompleteFormat(Format);
    Probing = true;
    LastResult = waveInOpen(&DeviceHandle, static_cast<UINT>(DeviceIndex), &Format, Handle(), 0, OpenFlags);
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

void TWaveIn::Open() {
    if (DeviceIndex == -1 || Active || FDeviceOpen) return;
    CompleteFormat(Format);
    Probing = false;
    LastResult = waveInOpen(&DeviceHandle, static_cast<UINT>(DeviceIndex), &Format, Handle(), 0, OpenFlags);
    if (LastResult != MMSYSERR_NOERROR)
        LogError("Open: " + GetErrorText());
    else
        FDeviceOpen = true;
}

bool TWaveIn::AllocateBuffers() {
    FalseLength = static_cast<std::int32_t>(GetSampling() / 10 + 100);
    FalseBuffer = {};
    FalseBuffer.dwBufferLength = Format.nBlockAlign * static_cast<DWORD>(FalseLength);
    FalseBuffer.lpData = static_cast<char*>(GlobalAlloc(BlockFlags, FalseBuffer.dwBufferLength));
    if (FalseBuffer.lpData == nullptr) {
        LogError("Can not allocate false buffer.");
        return false;
    }
    // A length the setter let through that gives no buffer, or one larger
    // than a header can describe, fails like an allocation.
    const std::uint64_t Bytes = std::uint64_t{Format.nBlockAlign} * static_cast<std::uint64_t>(BufferLength);
    if (BufferLength <= 0 || Bytes > 0xFFFFFFFF) {
        Buffers.clear();
        LogError("Can not allocate buffer #0.");
        return false;
    }
    BufferCount = static_cast<std::int32_t>(
        std::llrint(static_cast<long double>(GetSampling()) / static_cast<long double>(BufferLength)) + 2);
    Buffers.assign(static_cast<std::size_t>(BufferCount), WAVEHDR{});
    for (std::size_t N = 0; N < Buffers.size(); ++N) {
        WAVEHDR& Header = Buffers[N];
        Header.dwBufferLength = static_cast<DWORD>(Bytes);
        Header.lpData = static_cast<char*>(GlobalAlloc(BlockFlags, Header.dwBufferLength));
        if (Header.lpData == nullptr) {
            LogError("Can not allocate buffer #" + std::to_string(N) + ".");
            return false;
        }
    }
    return true;
}

bool TWaveIn::AddBuffers() {
    LastResult = waveInAddBuffer(DeviceHandle, &FalseBuffer, HeaderSize);
    if (LastResult != MMSYSERR_NOERROR) {
        LogError("Add false buffer: " + GetErrorText());
        return false;
    }
    ExpectedPosition += static_cast<DWORD>(FalseLength);
    for (std::size_t N = 0; N < Buffers.size(); ++N) {
        LastResult = waveInAddBuffer(DeviceHandle, &Buffers[N], HeaderSize);
        if (LastResult != MMSYSERR_NOERROR) {
            LogError("Add buffer #" + std::to_string(N) + ": " + GetErrorText());
            return false;
        }
        ExpectedPosition += static_cast<DWORD>(BufferLength);
        ++QueuedCount;
    }
    return true;
}

bool TWaveIn::Start() {
    if (!AddBuffers()) return false;
    LastResult = waveInStart(DeviceHandle);
    if (LastResult != MMSYSERR_NOERROR) {
        LogError("Start: " + GetErrorText());
        return false;
    }
    return true;
}

bool TWaveIn::ReleaseBuffers() {
    for (std::size_t N = 0; N < Buffers.size(); ++N) {
        WAVEHDR& Header = Buffers[N];
        LastResult = waveInUnprepareHeader(DeviceHandle, &Header, HeaderSize);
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
    LastResult = waveInUnprepareHeader(DeviceHandle, &FalseBuffer, HeaderSize);
    if (LastResult != MMSYSERR_NOERROR) {
        LogError("Unprepare false header: " + GetErrorText());
        return false;
    }
    FalseBuffer.lpData = static_cast<char*>(GlobalFree(FalseBuffer.lpData));
    if (FalseBuffer.lpData != nullptr) {
        LogError("Can not free false handle.");
        return false;
    }
    return true;
}

void TWaveIn::Close() {
    if (Stopping) return;
    if (QueuedCount > 0) {
        // First stage: the buffers drain through MMWimData, the last one
        // calls Close again.
        Stopping = true;
        LastResult = waveInReset(DeviceHandle);
        if (LastResult != MMSYSERR_NOERROR) LogError("Close: Reset: " + GetErrorText());
    } else if (FDeviceOpen) {
        // Second stage; buffers never allocated or prepared release as no-ops.
        if (!ReleaseBuffers()) return;
        Stopping = false;
        LastResult = waveInClose(DeviceHandle);
        if (LastResult != MMSYSERR_NOERROR)
            LogError("Close: " + GetErrorText());
        else
            FDeviceOpen = false;
    }
}

void TWaveIn::Invalidate(void* /*Sender*/) {
    if (QueuedCount == 0) return;
    LastResult = waveInReset(DeviceHandle);
    if (LastResult != MMSYSERR_NOERROR) {
        LogError("Invalidate: Reset: " + GetErrorText());
        return;
    }
    Invalidated = true;
    if (OnInvalidate) OnInvalidate(this);
}

void TWaveIn::WndProc(const TMessage& Message) {
    switch (Message.Msg) {
        case MM_WIM_OPEN:
            MMWimOpen();
            break;
        case MM_WIM_DATA:
            MMWimData(Message);
            break;
        case MM_WIM_CLOSE:
            MMWimClose();
            break;
        default:
            break;
    }
}

void TWaveIn::MMWimOpen() {
    if (Probing) {
        waveInClose(DeviceHandle);
        return;
    }
    // Closed again before this notification came.
    if (!FDeviceOpen) return;
    Active = true;
    if (!AllocateBuffers()) return;
    LastResult = waveInPrepareHeader(DeviceHandle, &FalseBuffer, HeaderSize);
    if (LastResult != MMSYSERR_NOERROR) {
        LogError("Prepare false header: " + GetErrorText());
        return;
    }
    // Every queued frame minus a margin of Sampling div 256 + 2 frames.
    ExpectedPosition = 0xFFFFFFFE - (GetSampling() >> 8);
    for (std::size_t N = 0; N < Buffers.size(); ++N) {
        LastResult = waveInPrepareHeader(DeviceHandle, &Buffers[N], HeaderSize);
        if (LastResult != MMSYSERR_NOERROR) {
            LogError("Prepare header #" + std::to_string(N) + ": " + GetErrorText());
            return;
        }
    }
    Block.assign(GetChannels(), TDataVector(static_cast<std::size_t>(BufferLength)));
    ReadSample = GetBits() == 8 ? ReadPcm8 : ReadPcm16;
    if (Start()) {
        if (OnStart) OnStart(this);
        LogInfo("Start: " + GetFormatText() + ".");
    } else {
        Close();
    }
}

void TWaveIn::ResyncExpectedPosition() {
    if (waveInGetPosition(DeviceHandle, &Position, sizeof Position) == MMSYSERR_NOERROR)
        ExpectedPosition = Position.u.sample - ((GetSampling() >> 8) + 2);
}

bool TWaveIn::PositionOverrun() {
    waveInGetPosition(DeviceHandle, &Position, sizeof Position);
    DWORD P = Position.u.sample;
    DWORD E = ExpectedPosition;
    // One of the two has wrapped around 2^32.
    if ((P > E ? P - E : E - P) > 0x7FFFFFFF) {
        P += 0x7FFFFFFF;
        E += 0x7FFFFFFF;
    }
    return P > E;
}

std::int32_t TWaveIn::CheckLevels() {
    // Each call overwrites the decision: the last callback made decides.
    std::int32_t Decision = 0;
    for (std::size_t C = 0; C < Block.size(); ++C) {
        long double Peak = 0;
        for (const long double Sample : Block[C]) Peak = std::max(Peak, std::fabs(Sample));
        const auto Channel = static_cast<std::int32_t>(C);
        if (Peak > 0.99L && OnSaturation) Decision = OnSaturation(Channel);
        if (Peak < 0.45L && OnLowLevel) Decision = OnLowLevel(Channel);
    }
    return Decision;
}

void TWaveIn::MMWimData(const TMessage& Message) {
    auto* Header = reinterpret_cast<WAVEHDR*>(Message.LParam);
    const auto Device = static_cast<HWAVEIN>(Message.WParam);
    if (Header == &FalseBuffer) return;
    --QueuedCount;

    if (Invalidated || Stopping) {
        // Draining: nothing goes back until the last buffer is home.
        if (QueuedCount != 0) return;
        if (Invalidated) {
            Invalidated = false;
            ResyncExpectedPosition();
            Start();
        }
        if (Stopping) {
            Stopping = false;
            Close();
        }
        return;
    }

    if (!Processor) {
        Close();
        return;
    }

    const std::size_t Bytes = GetBits() / 8;
    const std::size_t Channels = GetChannels();
    for (std::size_t C = 0; C < Block.size(); ++C) {
        TDataVector& Samples = Block[C];
        for (std::size_t S = 0; S < Samples.size(); ++S)
            Samples[S] = ReadSample(Header->lpData + (Channels * S + C) * Bytes);
    }

    std::int32_t Result;
    try {
        Result = CheckLevels();
        // A block a level callback dropped is not processed.
        Result = Result != 0 ? 0 : Processor(Block);
    } catch (const std::exception& Error) {
        // The buffer stays out of the queue; should the queue run dry, the
        // refill below takes it back.
        LogError(std::string("Exception in block processing: ") + Error.what());
        return;
    } catch (...) {
        LogError("Exception in block processing.");
        return;
    }

    if (Result != 0) {
        if (QueuedCount == 0) {
            Close();
        } else {
            Stopping = true;
            waveInReset(Device);
        }
        return;
    }

    if (QueuedCount == 0) {
        // The queue ran dry: refill it behind a new false buffer.
        ResyncExpectedPosition();
        AddBuffers();
        if (OnInvalidate) OnInvalidate(this);
        return;
    }
    if (Invalidated) return;
    if (PositionOverrun()) {
        Invalidated = true;
        if (OnInvalidate) OnInvalidate(this);
        return;
    }
    waveInAddBuffer(Device, Header, HeaderSize);
    ++QueuedCount;
    ExpectedPosition += static_cast<DWORD>(BufferLength);
}

void TWaveIn::MMWimClose() {
    if (Probing) {
        Probing = false;
        return;
    }
    Active = false;
    LogInfo("Stop.");
    if (OnStop) OnStop(this);
}
