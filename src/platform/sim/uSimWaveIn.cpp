/*
 * Records into queued headers on the card's clock. Run turns the time since Start into a frame
 * count and has the queue fill its buffers through Render, which takes the samples from the bench
 * according to the loop the output stream plays. Run and Render rely on the caller holding the
 * core's lock.
 */
#include "uSimStreams.h"

namespace platform::sim {

TSimInStream::TSimInStream(std::shared_ptr<TSimCore> Core, TWaveBufferSink& Sink, const WAVEFORMATEX& Format)
    : TSimStream(std::move(Core), Sink, Format, &TSimCore::InputFaults), FQueue(Format.nBlockAlign) {}

TSimInStream::~TSimInStream() {
    std::lock_guard Guard(FCore->Lock());
    if (FCore->InputStream == this) FCore->InputStream = nullptr;
}

MMRESULT TSimInStream::Queue(WAVEHDR* Header) {
    return CaughtUp(TWaveCall::Queue, [&] { FQueue.Push(Header); });
}

MMRESULT TSimInStream::Start() {
    return CaughtUp(TWaveCall::Start, [this] {
        // A repeated Start must not move FStart, or frames already counted would be numbered anew.
        if (FStarted) return;
        FStarted = true;
        FStart = FCore->Now();
        FTaken = 0;
    });
}

// Three headers of 480 frames with 1000 frames recorded leave 440 unfilled, so the position moves
// on by 1440, the amount queued.
MMRESULT TSimInStream::Reset() {
    return CaughtUp(TWaveCall::Reset, [this] {
        const std::uint64_t Unfilled =
            FQueue.Clear([this](WAVEHDR* Header, DWORD Bytes) { FSink.BufferDone(Header, Bytes); });
        // The frames the returned headers had room for count as passed, so a
        // caller adding up what it queued stays in step with the position.
        FPosition += FTaken + Unfilled;
        FTaken = 0;
        FStarted = false;
    });
}

MMRESULT TSimInStream::GetPosition(DWORD& Samples) {
    return CaughtUp(TWaveCall::GetPosition, [&] { Samples = static_cast<DWORD>(FPosition + FTaken); });
}

MMRESULT TSimInStream::GetLead(DWORD& Frames) {
    Frames = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT TSimInStream::Close() {
    if (const MMRESULT Code = Fault(TWaveCall::Close)) return Code;
    std::lock_guard Guard(FCore->Lock());
    if (FCore->InputStream == this) FCore->InputStream = nullptr;
    return MMSYSERR_NOERROR;
}

void TSimInStream::Run(std::int64_t Time) {
    if (!FStarted) return;
    // Counted from FStart each time, so rounding does not add up: at 44100 Hz, 10 ms give 441
    // frames, while five separate steps of 2 ms would give 88 each, 440 in all.
    const std::uint64_t Clock = FramesIn(Time - FStart, FFormat.nSamplesPerSec);
    if (Clock <= FTaken) return;
    std::uint64_t Next = FTaken;
    // Frames that find no buffer are lost, but they still count.
    FQueue.Record(
        Clock - FTaken,
        [this, &Next](char* Data, std::uint64_t Frames) {
            Render(Next, Data, Frames);
            Next += Frames;
        },
        [this](WAVEHDR* Header, DWORD Bytes) { FSink.BufferDone(Header, Bytes); });
    FTaken = Clock;
}

void TSimInStream::Render(std::uint64_t FirstFrame, char* Data, std::uint64_t Frames) {
    std::int64_t Offset = 0;
    std::uint64_t Driven = 0;
    const bool Loop = FCore->OutputStream && FCore->OutputStream->Drive(FStart, Offset, Driven);
    // With FirstFrame 100, Driven 250 and Frames 480, the first 150 frames are rendered without
    // the loop and 330 remain from frame 250 on.
    if (Loop && FirstFrame < Driven) {
        // The part recorded before the loop reached the fixture.
        const std::uint64_t Quiet = std::min(Frames, Driven - FirstFrame);
        FCore->Bench.Render(FFormat, 0, false, Data, static_cast<DWORD>(Quiet));
        Data += Quiet * FFormat.nBlockAlign;
        FirstFrame += Quiet;
        Frames -= Quiet;
    }
    if (Frames == 0) return;
    // A negative Offset wraps in the cast and the unsigned sum wraps back: frame 250 with Offset
    // -250 gives 0.
    FCore->Bench.Render(FFormat, FirstFrame + static_cast<std::uint64_t>(Offset), Loop, Data,
                        static_cast<DWORD>(Frames));
}

}  // namespace platform::sim
