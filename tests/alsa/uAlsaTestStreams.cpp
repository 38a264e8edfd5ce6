/*
 * Plays an endless loop and records through the wave service, for tests that compare what went in
 * with what came out. The player needs no notifications, but the recorder receives its full
 * buffers as window messages, so Data grows only while the message loop is pumped, as PumpFor and
 * PeakAfter do. Both hand the service pointers into their own vectors, which therefore must not be
 * resized or freed before the device is reset and closed.
 */
#include "uAlsaTestStreams.h"

#include <algorithm>
#include <cstdlib>

using namespace platform;

namespace alsatest {

TLoopPlayer::TLoopPlayer(std::vector<std::int16_t> ASamples) : Samples(std::move(ASamples)) {}

TLoopPlayer::~TLoopPlayer() {
    if (FHandle == 0) return;
    // The reset comes first because a header still queued cannot be unprepared.
    waveOutReset(FHandle);
    ProcessMessages();
    for (WAVEHDR& Header : FHeaders) waveOutUnprepareHeader(FHandle, &Header, sizeof Header);
    waveOutClose(FHandle);
}

MMRESULT TLoopPlayer::Start(int Device) {
    if (const MMRESULT Result = waveOutOpen(&FHandle, Device, &Stereo16, 0, 0, 0)) return Result;
    // Half counts samples, not frames or bytes. 88200 samples (44100 frames) give 44100 samples or
    // 88200 bytes per buffer; an even number of frames keeps the cut between two frames.
    const DWORD Half = static_cast<DWORD>(Samples.size()) / 2;
    for (int n = 0; n < 2; ++n) {
        FHeaders[n] = {};
        FHeaders[n].lpData = const_cast<char*>(reinterpret_cast<const char*>(Samples.data() + n * Half));
        FHeaders[n].dwBufferLength = Half * 2;
        FHeaders[n].dwLoops = 0xFFFFFFFF;
    }
    FHeaders[0].dwFlags = WHDR_BEGINLOOP;
    FHeaders[1].dwFlags = WHDR_ENDLOOP;
    for (WAVEHDR& Header : FHeaders) {
        if (const MMRESULT Result = waveOutPrepareHeader(FHandle, &Header, sizeof Header)) return Result;
        if (const MMRESULT Result = waveOutWrite(FHandle, &Header, sizeof Header)) return Result;
    }
    return MMSYSERR_NOERROR;
}

TRecorder::TRecorder() : FBlocks(BufferCount), FHeaders(BufferCount) {
    FTarget = AllocateHWnd([this](const TMessage& Message) {
        if (Message.Msg != MM_WIM_DATA) return;
        auto* Header = reinterpret_cast<WAVEHDR*>(Message.LParam);
        const auto* First = reinterpret_cast<const std::int16_t*>(Header->lpData);
        // Two bytes make one sample, and left and right stay interleaved in Data.
        Data.insert(Data.end(), First, First + Header->dwBytesRecorded / 2);
        ++Returned;
        if (FKeep) waveInAddBuffer(FHandle, Header, sizeof(WAVEHDR));
    });
}

TRecorder::~TRecorder() {
    Stop();
    DeallocateHWnd(FTarget);
}

MMRESULT TRecorder::Start(int Device) {
    if (const MMRESULT Result = Open(Device)) return Result;
    return Start();
}

MMRESULT TRecorder::Start() { return waveInStart(FHandle); }

MMRESULT TRecorder::Lead(DWORD& Frames) { return waveInGetLead(FHandle, &Frames); }

MMRESULT TRecorder::Open(int Device) {
    if (const MMRESULT Result = waveInOpen(&FHandle, Device, &Stereo16, FTarget, 0, CALLBACK_WINDOW))
        return Result;
    // All buffers are queued before the start, so the recording has somewhere to go from its first
    // frame.
    for (std::size_t n = 0; n < BufferCount; ++n) {
        FBlocks[n].assign(BufferFrames * 2, 0);
        FHeaders[n] = {};
        FHeaders[n].lpData = reinterpret_cast<char*>(FBlocks[n].data());
        FHeaders[n].dwBufferLength = BufferFrames * 4;
        if (const MMRESULT Result = waveInPrepareHeader(FHandle, &FHeaders[n], sizeof(WAVEHDR)))
            return Result;
        if (const MMRESULT Result = waveInAddBuffer(FHandle, &FHeaders[n], sizeof(WAVEHDR))) return Result;
    }
    return MMSYSERR_NOERROR;
}

void TRecorder::Stop() {
    if (FHandle == 0) return;
    // Cleared before the reset, or the handler would queue the returned buffers again.
    // ProcessMessages then delivers their messages while the handle is still open.
    FKeep = false;
    waveInReset(FHandle);
    ProcessMessages();
    for (WAVEHDR& Header : FHeaders) waveInUnprepareHeader(FHandle, &Header, sizeof Header);
    waveInClose(FHandle);
    // Makes a second Stop, such as the destructor's, return at once.
    FHandle = 0;
}

DWORD TRecorder::Position() {
    MMTIME Time{TIME_SAMPLES, {0}};
    waveInGetPosition(FHandle, &Time, sizeof Time);
    return Time.u.sample;
}

double TRecorder::PeakAfter(std::chrono::milliseconds Settle, std::chrono::milliseconds Measure) {
    PumpFor(Settle);
    const std::size_t From = Data.size();
    PumpFor(Measure);
    int Peak = 0;
    // Rounds an odd start down to a left sample: 4097 becomes 4096. Widening to int lets -32768
    // have an absolute value, which gives a peak of 1.0.
    for (std::size_t i = From - From % 2; i < Data.size(); i += 2)
        Peak = std::max(Peak, std::abs(int{Data[i]}));
    return Peak / 32768.0;
}

void PumpFor(std::chrono::milliseconds Time) {
    // The condition never holds, so only the time limit ends the loop.
    RunUntil([] { return false; }, Time);
}

}  // namespace alsatest
