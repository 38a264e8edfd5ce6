#include "uWaveIn.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "uSystem.h"

using namespace platform;

namespace {

long double ReadPcm8(const char* Sample) {
    return ReadSample8(reinterpret_cast<const std::uint8_t*>(Sample));
}

long double ReadPcm16(const char* Sample) {
    // Copied instead of cast, because a char pointer gives no alignment guarantee for a 16-bit
    // read.
    std::int16_t Value;
    std::memcpy(&Value, Sample, sizeof Value);
    return ReadSample16(&Value);
}

}  // namespace

TWaveIn::TWaveIn(void* AOwner, TMessageCallback AOnMessage, bool& Ok)
    : TWaveDevice(AOwner, std::move(AOnMessage), "WaveIn") {
    Ok = ChooseFirstDevice();
}

TWaveIn::~TWaveIn() {
    CloseAndRelease();
    // FalseBuffer refers into this array, so it is handed over after the close, during which
    // buffers may still come back.
    ReleaseHeaders(std::move(FFalseHeader));
}

bool TWaveIn::CanSetFormat() { return TWaveDevice::CanSetFormat() && IsDeviceValid(DeviceIndex); }

void TWaveIn::SetBufferLength(std::uint32_t Frames) {
    // The length sizes the buffers and Block and enters the position arithmetic, so it must not
    // change while Active. Values above 0x7FFFFFFF turn negative here and are refused by
    // AllocateBuffers.
    if (!Active) BufferLength = static_cast<std::int32_t>(Frames);
}

std::int32_t TWaveIn::ChooseFalseLength() {
    const auto Fixed = static_cast<std::int32_t>(GetSampling() / 10 + 100);
    DWORD Lead = 0;
    FalseLengthIsLead = FalseLengthFromLead && waveInGetLead(DeviceHandle, &Lead) == MMSYSERR_NOERROR;
    bool Steady = false;
    StartsSteady =
        FalseLengthIsLead && waveInIsSteadyFromLead(DeviceHandle, Steady) == MMSYSERR_NOERROR && Steady;
    if (!FalseLengthIsLead) return Fixed;
    // A queued header holds one frame at least.
    return static_cast<std::int32_t>(std::clamp<DWORD>(Lead, 1, 0x7FFFFFFF / Format.nBlockAlign));
}

bool TWaveIn::AllocateBuffers() { return AllocateFalseBuffer() && AllocateBlockBuffers(); }

bool TWaveIn::AllocateFalseBuffer() {
    FalseLength = ChooseFalseLength();
    FalseBuffer = {};
    FalseBuffer.dwBufferLength = Format.nBlockAlign * static_cast<DWORD>(FalseLength);
    FalseBuffer.lpData = static_cast<char*>(GlobalAlloc(BlockFlags, FalseBuffer.dwBufferLength));
    if (FalseBuffer.lpData == nullptr) {
        LogError("Can not allocate false buffer.");
        return false;
    }
    return true;
}

bool TWaveIn::AllocateBlockBuffers() {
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
    // The false buffer adds to the position but not to QueuedCount. In the 44,100 Hz example the
    // estimate starts 174 below zero, modulo 2^32, and stands at 57,584 after 4,510 false frames
    // and 13 buffers.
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
    return TWaveDevice::ReleaseBuffers() && ReleaseBuffer(FalseBuffer, "false header", "false handle");
}

void TWaveIn::Close() {
    if (FInBlock) {
        FCloseAfterBlock = true;
        return;
    }
    if (!Stopping) TWaveDevice::Close();
}

void TWaveIn::Invalidate(void* /*Sender*/) {
    // With nothing queued, no buffer would come back to complete the restart. Otherwise the reset
    // returns them all, and the last one home restarts capture.
    if (QueuedCount == 0) return;
    LastResult = waveInReset(DeviceHandle);
    if (LastResult != MMSYSERR_NOERROR) {
        LogError("Invalidate: Reset: " + GetErrorText());
        return;
    }
    Invalidated = true;
    if (OnInvalidate) OnInvalidate(this);
}

void TWaveIn::Restart(std::uint32_t Frames) {
    if (!Active) {
        SetBufferLength(Frames);
        return;
    }
    if (Stopping) return;
    FRestartLength = Frames;
    if (QueuedCount != 0) {
        LastResult = waveInReset(DeviceHandle);
        if (LastResult != MMSYSERR_NOERROR) {
            LogError("Restart: Reset: " + GetErrorText());
            return;
        }
        Invalidated = true;
        return;
    }
    // A block under way ends first; its end finds the queue empty and refills it.
    if (FInBlock) return;
    ResyncExpectedPosition();
    if (ApplyRestartLength()) Start();
}

bool TWaveIn::ApplyRestartLength() {
    const std::uint32_t Frames = FRestartLength;
    FRestartLength = 0;
    if (Frames == 0) return true;
    // The lead as the stream tells it now (a playback may have started or
    // restarted since the open).
    if (!ReleaseBuffer(FalseBuffer, "false header", "false handle") || !AllocateFalseBuffer() ||
        !PrepareBuffer(FalseBuffer, "false header"))
        return false;
    if (static_cast<std::int32_t>(Frames) == BufferLength) return true;
    if (!TWaveDevice::ReleaseBuffers()) return false;
    BufferLength = static_cast<std::int32_t>(Frames);
    if (!AllocateBlockBuffers()) return false;
    for (std::size_t N = 0; N < Buffers.size(); ++N)
        if (!PrepareBuffer(Buffers[N], "header #" + std::to_string(N))) return false;
    Block.assign(GetChannels(), TDataVector(static_cast<std::size_t>(BufferLength)));
    return true;
}

void TWaveIn::DeviceOpened() {
    // Before the buffers exist: after a failure below the device stays open
    // and Active, and Close frees what was made.
    Active = true;
    FRestartLength = 0;
    if (!AllocateBuffers()) return;
    if (!PrepareBuffer(FalseBuffer, "false header")) return;
    // Every queued frame minus a margin of Sampling div 256 + 2 frames.
    ExpectedPosition = 0xFFFFFFFE - (GetSampling() >> 8);
    for (std::size_t N = 0; N < Buffers.size(); ++N)
        if (!PrepareBuffer(Buffers[N], "header #" + std::to_string(N))) return;
    Block.assign(GetChannels(), TDataVector(static_cast<std::size_t>(BufferLength)));
    ReadSample = GetBits() == 8 ? ReadPcm8 : ReadPcm16;
    if (Start()) {
        if (OnStart) OnStart(this);
        LogInfo("Start: " + GetFormatText() + ".");
    } else {
        Close();
    }
}

// Must run before AddBuffers, which adds the newly queued frames on top. A failed query keeps the
// old estimate.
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
        // Shifting both by half the range restores their order: P = 10 and E = 0xFFFFFFF0 become
        // 0x80000009 and 0x7FFFFFEF, so P is rightly ahead, by 26 frames.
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

void TWaveIn::BufferReturned(const TMessage& Message) {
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
            if (ApplyRestartLength()) Start();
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

    std::int32_t Result = 0;
    bool Failed = false;
    FInBlock = true;
    try {
        Result = CheckLevels();
        // A block a level callback dropped is not processed.
        Result = Result != 0 ? 0 : Processor(Block);
    } catch (const std::exception& Error) {
        LogError(std::string("Exception in block processing: ") + Error.what());
        Failed = true;
    } catch (...) {
        LogError("Exception in block processing.");
        Failed = true;
    }
    FInBlock = false;
    // A close asked for from inside the block ends the capture as a non-zero
    // result does.
    if (FCloseAfterBlock) {
        FCloseAfterBlock = false;
        Result = 1;
    } else if (Failed) {
        // The buffer stays out of the queue; should the queue run dry, the
        // refill below takes it back.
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
        // The queue ran dry (or a restart came from the block): refill it
        // behind a new false buffer.
        ResyncExpectedPosition();
        if (ApplyRestartLength()) AddBuffers();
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

void TWaveIn::DeviceClosed() {
    // Cleared before OnStop, so a handler can already set a new buffer length.
    Active = false;
    LogInfo("Stop.");
    if (OnStop) OnStop(this);
}
