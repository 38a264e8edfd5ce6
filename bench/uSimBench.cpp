// The simulated card's capture path in virtual time: the bench renders the
// response to a looping 2 x 2048-frame table at 44100 Hz into a ring of
// capture buffers that a target gives back as soon as each arrives, as the
// capture device does. The counter is seconds of audio per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "uMMSystem.h"
#include "uMessageLoop.h"
#include "uSimCard.h"

using namespace platform;
using namespace platform::sim;

namespace {

constexpr DWORD Rate = 44100;
constexpr DWORD Frames = 2048;

struct TBuffer {
    // Header points into this object's own Data, and the device keeps the header's address. The
    // buffers are therefore held by unique_ptr: a growing vector then moves the pointers, not the
    // headers.
    explicit TBuffer(DWORD Bytes) : Data(Bytes) {
        Header.lpData = Data.data();
        Header.dwBufferLength = Bytes;
    }
    std::vector<char> Data;
    WAVEHDR Header{};
};

void CapturePath(benchmark::State& State, bool Realistic) {
    TSimCard Card(TClockMode::Virtual);
    if (Realistic) Card.Bench().SetImperfections(TImperfections::Realistic());
    // Two channels of 16 bits make 4 bytes a frame, hence 44100 * 4 = 176400 bytes a second.
    WAVEFORMATEX F{WAVE_FORMAT_PCM, 2, Rate, Rate * 4, 4, 16, 0};
    HWAVEIN In = 0;
    // In is captured by reference because waveInOpen fills it in later. The output posts to the
    // same window; its messages fail the test and are ignored.
    const HWND Target = AllocateHWnd([&](const TMessage& M) {
        if (M.Msg == MM_WIM_DATA) waveInAddBuffer(In, reinterpret_cast<WAVEHDR*>(M.LParam), sizeof(WAVEHDR));
    });

    HWAVEOUT Out = 0;
    waveOutOpen(&Out, Card.OutputDeviceId(), &F, Target, 0, CALLBACK_WINDOW);
    std::vector<std::unique_ptr<TBuffer>> Played;
    // The first buffer opens the loop and the second closes it, so the pair repeats as one table
    // of 4096 frames.
    for (DWORD Flags : {WHDR_BEGINLOOP, WHDR_ENDLOOP}) {
        Played.push_back(std::make_unique<TBuffer>(Frames * 4));
        auto* Samples = reinterpret_cast<std::int16_t*>(Played.back()->Data.data());
        for (DWORD I = 0; I < 2 * Frames; ++I)
            Samples[I] =
                static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * 43.1 * (I / 2) / Rate));
        Played.back()->Header.dwFlags = Flags;
        Played.back()->Header.dwLoops = 0xFFFFFFFF;
        waveOutPrepareHeader(Out, &Played.back()->Header, sizeof(WAVEHDR));
        waveOutWrite(Out, &Played.back()->Header, sizeof(WAVEHDR));
    }

    waveInOpen(&In, Card.InputDeviceId(), &F, Target, 0, CALLBACK_WINDOW);
    std::vector<std::unique_ptr<TBuffer>> Ring;
    for (int N = 0; N < 24; ++N) {
        Ring.push_back(std::make_unique<TBuffer>(Frames * 4));
        waveInPrepareHeader(In, &Ring.back()->Header, sizeof(WAVEHDR));
        waveInAddBuffer(In, &Ring.back()->Header, sizeof(WAVEHDR));
    }
    waveInStart(In);
    ProcessMessages();

    for (auto _ : State) {
        // One iteration captures one buffer's worth of frames. ProcessMessages must follow, as it
        // runs the handler that gives the buffer back; without it the 24 buffers would be used up
        // after about 1.1 s of audio.
        Card.AdvanceFrames(Frames);
        ProcessMessages();
    }
    State.counters["audio_s_per_s"] = benchmark::Counter(
        static_cast<double>(State.iterations()) * Frames / Rate, benchmark::Counter::kIsRate);

    // The reset makes the device return the buffers it still holds; a queued header cannot be
    // unprepared, nor its device closed. The window goes last because both devices were opened
    // with it as their callback target.
    waveInReset(In);
    for (auto& B : Ring) waveInUnprepareHeader(In, &B->Header, sizeof(WAVEHDR));
    waveInClose(In);
    waveOutReset(Out);
    for (auto& B : Played) waveOutUnprepareHeader(Out, &B->Header, sizeof(WAVEHDR));
    waveOutClose(Out);
    ProcessMessages();
    DeallocateHWnd(Target);
}

void BM_SimCaptureIdeal(benchmark::State& State) { CapturePath(State, false); }
void BM_SimCaptureRealistic(benchmark::State& State) { CapturePath(State, true); }

}  // namespace

BENCHMARK(BM_SimCaptureIdeal);
BENCHMARK(BM_SimCaptureRealistic);
