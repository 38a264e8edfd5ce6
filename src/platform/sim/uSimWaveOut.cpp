/*
 * Plays queued headers against the card's clock and gives the bench the loop being played as its
 * drive. Run divides the clock frames that have passed into frames the queue played and frames of
 * silence, so FSilent plus the queue's played count follows the clock. Queue, Reset and Run can
 * each change the current loop and therefore call UpdateDrive afterwards. Drive uses the loop's
 * starting clock frame recorded there to line up an input stream with it.
 */
#include <cstring>

#include "uSimStreams.h"

namespace platform::sim {

// The open time is read through FCore, because Core has already been moved into the base class by
// then.
TSimOutStream::TSimOutStream(std::shared_ptr<TSimCore> Core, TWaveBufferSink& Sink,
                             const WAVEFORMATEX& Format)
    : TSimStream(std::move(Core), Sink, Format, &TSimCore::OutputFaults),
      FOpened(FCore->Now()),
      FQueue(Format.nBlockAlign) {}

TSimOutStream::~TSimOutStream() {
    std::lock_guard Guard(FCore->Lock());
    // Once closed, this stream may have been followed by another that owns both the slot and the
    // drive, so neither is touched unless this stream is still the registered one.
    if (FCore->OutputStream == this) {
        FCore->OutputStream = nullptr;
        if (FDriving) FCore->Bench.SetDrive({}, 0);
    }
}

MMRESULT TSimOutStream::Queue(WAVEHDR* Header) {
    return CaughtUp(TWaveCall::Queue, [&] {
        FQueue.Push(Header);
        UpdateDrive();
    });
}

MMRESULT TSimOutStream::Start() { return Fault(TWaveCall::Start); }

MMRESULT TSimOutStream::Reset() {
    return CaughtUp(TWaveCall::Reset, [this] {
        FQueue.Clear([this](WAVEHDR* Header) { FSink.BufferDone(Header, 0); });
        // Counts the whole clock up to now as silence, which relies on the queue's played count
        // starting from 0 again after Clear.
        FSilent = FramesIn(FCore->Now() - FOpened, FFormat.nSamplesPerSec);
        UpdateDrive();
    });
}

MMRESULT TSimOutStream::GetPosition(DWORD& Samples) {
    return CaughtUp(TWaveCall::GetPosition, [&] { Samples = static_cast<DWORD>(FQueue.Played()); });
}

MMRESULT TSimOutStream::Close() {
    if (const MMRESULT Code = Fault(TWaveCall::Close)) return Code;
    std::lock_guard Guard(FCore->Lock());
    if (FCore->OutputStream == this) FCore->OutputStream = nullptr;
    if (FDriving) FCore->Bench.SetDrive({}, 0);
    FDriving = false;
    return MMSYSERR_NOERROR;
}

void TSimOutStream::Run(std::int64_t Time) {
    const std::uint64_t Clock = FramesIn(Time - FOpened, FFormat.nSamplesPerSec);
    const std::uint64_t Due = FSilent + FQueue.Played();
    if (Clock <= Due) return;
    // With Clock at 1000, FSilent 100 and 800 frames played, 100 are asked for; if the queue
    // yields 60, the other 40 go to FSilent.
    const std::uint64_t Asked = Clock - Due;
    const std::uint64_t Played =
        FQueue.Advance(Asked, {}, [this](WAVEHDR* Header) { FSink.BufferDone(Header, 0); });
    FSilent += Asked - Played;
    UpdateDrive();
}

void TSimOutStream::UpdateDrive() {
    std::uint64_t Start = 0;
    std::uint64_t Frames = 0;
    if (!FQueue.CurrentLoop(Start, Frames)) {
        if (FDriving) FCore->Bench.SetDrive({}, 0);
        FDriving = false;
        return;
    }
    // Turns a position counted in played frames into a frame of the card's clock.
    Start += FSilent;
    // The same loop at the same place keeps its drive, so the period isn't rebuilt on every clock
    // step.
    if (FDriving && Start == FDriveStart && Frames == FDriveFrames) return;
    // The loop's period as the fixture sees it: channel 0 of every frame.
    std::vector<long double> Period;
    Period.reserve(Frames);
    for (const WAVEHDR* Header : FQueue.LoopHeaders()) {
        const DWORD Count = Header->dwBufferLength / FFormat.nBlockAlign;
        for (DWORD Frame = 0; Frame < Count; ++Frame) {
            const char* Sample = Header->lpData + std::size_t{Frame} * FFormat.nBlockAlign;
            if (FFormat.wBitsPerSample == 16) {
                std::int16_t Value;
                // Copied bytewise because lpData need not be aligned for a 16-bit value.
                std::memcpy(&Value, Sample, sizeof Value);
                Period.push_back(Value / 32767.5L);
            } else {
                // Every width other than 16 is read as unsigned 8-bit: 0 gives -1 and 255 gives 1.
                // Without the cast, a signed char would turn 200 into -56.
                Period.push_back((static_cast<std::uint8_t>(*Sample) - 127.5L) / 127.5L);
            }
        }
    }
    FCore->Bench.SetDrive(std::move(Period), FFormat.nSamplesPerSec);
    FDriving = true;
    FDriveStart = Start;
    FDriveFrames = Frames;
}

bool TSimOutStream::Drive(std::int64_t InputStart, std::int64_t& Offset, std::uint64_t& FirstFrame) const {
    if (!FDriving) return false;
    // Input frame i falls on output clock frame i + D; the loop's frame is
    // that minus the clock frame the loop began at.
    const __int128 Shift = static_cast<__int128>(InputStart - FOpened) * FFormat.nSamplesPerSec;
    __int128 D = Shift / 1000000000;
    // Division truncates towards zero, but the frame must round down. An input started 10000 ns
    // before the open at 48000 Hz gives -480000000, quotient 0, and so D becomes -1.
    if (Shift % 1000000000 < 0) --D;
    const __int128 Into = D - static_cast<__int128>(FDriveStart);
    FirstFrame = Into >= 0 ? 0 : static_cast<std::uint64_t>(-Into);
    const __int128 Period = static_cast<__int128>(FDriveFrames);
    // The second modulo makes a negative remainder positive. With D 1000, a loop begun at 1300 and
    // a period of 480, Into is -300, FirstFrame 300 and Offset 180, so input frame 300 meets loop
    // frame 480 mod 480 = 0.
    Offset = static_cast<std::int64_t>(((Into % Period) + Period) % Period);
    return true;
}

}  // namespace platform::sim
