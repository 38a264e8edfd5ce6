/*
 * Fills two buffers from Signal, queues them as one loop and counts in QueuedCount those the
 * driver holds. The stimulus methods share one target, whose callback opens a closed device or
 * replays on an active one. Both paths meet in QueueTable, reached from DeviceOpened or from
 * Replay. A replay has two halves: the reset, then, once BufferReturned has counted down to zero,
 * the writing of the new table.
 */
#include "uWaveOut.h"

using namespace platform;

TWaveOut::TWaveOut(void* AOwner, TMessageCallback AOnMessage, bool& Ok)
    : TWaveDevice(AOwner, std::move(AOnMessage), "WaveOut") {
    Ok = ChooseFirstDevice();
}

// Done here rather than left to the base destructor, where virtual calls would no longer reach
// this class's overrides.
TWaveOut::~TWaveOut() { CloseAndRelease(); }

TStimulusTarget TWaveOut::StimulusTarget() {
    return {
        Active && !ReplacesWhilePlaying, GetChannels(), GetSampling(), Signal, BufferLength, *this, [this] {
            if (Active)
                Replay();
            else
                Open();
        }};
}

void TWaveOut::MultiSin(std::int32_t MaxTone, std::int32_t ToneStep, std::int32_t BaseLength) {
    ::MultiSin(StimulusTarget(), MaxTone, ToneStep, BaseLength);
}

void TWaveOut::Trapezium(long double Ramp, long double Plateau) {
    ::Trapezium(StimulusTarget(), Ramp, Plateau);
}

void TWaveOut::LoopTable(const TDataVector& Table) { ::LoopTable(StimulusTarget(), Table); }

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
        // With two buffers the first begins the loop and the second ends it, so the pair repeats
        // as a whole.
        if (N == 0) Header.dwFlags = WHDR_BEGINLOOP;
        if (N == Buffers.size() - 1) Header.dwFlags |= WHDR_ENDLOOP;
    }
    return true;
}

bool TWaveOut::QueueTable() {
    if (!AllocateBuffers()) return false;
    for (std::size_t N = 0; N < Buffers.size(); ++N) {
        WAVEHDR& Header = Buffers[N];
        if (!FillBuffer(Header, Signal, BufferLength, GetChannels(), GetBits(), *this)) return false;
        if (!PrepareBuffer(Header, "header #" + std::to_string(N))) return false;
        LastResult = waveOutWrite(DeviceHandle, &Header, HeaderSize);
        if (LastResult != MMSYSERR_NOERROR) {
            LogError("Write header #" + std::to_string(N) + ": " + GetErrorText());
            return false;
        }
        // Counted only after a successful write, since only a queued buffer comes back.
        ++QueuedCount;
    }
    return true;
}

void TWaveOut::DeviceOpened() {
    Stopping = false;
    FReplaying = false;
    if (!QueueTable()) return;
    Active = true;
    if (OnStart) OnStart(this);
    LogInfo("Start: " + GetFormatText() + ".");
}

void TWaveOut::Replay() {
    if (!Active || Stopping) return;
    if (QueuedCount > 0) {
        // The reset hands the queued buffers back; the last one's notification calls Replay again
        // with QueuedCount at 0, which takes the path below.
        FReplaying = true;
        LastResult = waveOutReset(DeviceHandle);
        if (LastResult != MMSYSERR_NOERROR) LogError("Replay: Reset: " + GetErrorText());
        return;
    }
    FReplaying = false;
    if (ReleaseBuffers() && QueueTable() && OnStart) OnStart(this);
}

void TWaveOut::BufferReturned(const TMessage& Message) {
    if (Message.WParam != DeviceHandle) return;
    auto* Header = reinterpret_cast<WAVEHDR*>(Message.LParam);
    if (Stopping) {
        --QueuedCount;
        if (QueuedCount == 0) {
            // Cleared first because DeviceClosed returns early while Stopping is set.
            Stopping = false;
            Close();
        }
    } else if (FReplaying) {
        --QueuedCount;
        if (QueuedCount == 0) Replay();
    } else {
        // Only when the driver ended the loop.
        waveOutWrite(DeviceHandle, Header, HeaderSize);
    }
}

void TWaveOut::DeviceClosed() {
    if (Stopping) return;
    Active = false;
    LogInfo("Stop.");
    if (OnStop) OnStop(this);
}
