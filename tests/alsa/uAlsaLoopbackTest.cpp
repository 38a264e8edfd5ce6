// Playback into the test server's sink and capture of its monitor through the
// wave service: what is played comes back bit-exactly, in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "uAlsaBackend.h"
#include "uAlsaTestServer.h"
#include "uMMSystem.h"
#include "uMessageLoop.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

constexpr DWORD Rate = 44100;
const WAVEFORMATEX Stereo16{WAVE_FORMAT_PCM, 2, Rate, Rate * 4, 4, 16, 0};

UINT OutputNamed(const char* Name) {
    for (UINT Device = 0; Device < waveOutGetNumDevs(); ++Device) {
        WAVEOUTCAPSA Caps{};
        waveOutGetDevCapsA(Device, &Caps, sizeof Caps);
        if (std::strcmp(Caps.szPname, Name) == 0) return Device;
    }
    return ~0u;
}

UINT InputNamed(const char* Name) {
    for (UINT Device = 0; Device < waveInGetNumDevs(); ++Device) {
        WAVEINCAPSA Caps{};
        waveInGetDevCapsA(Device, &Caps, sizeof Caps);
        if (std::strcmp(Caps.szPname, Name) == 0) return Device;
    }
    return ~0u;
}

// A stereo pattern in which every frame of one period differs, split into
// the two looping buffers (different halves, so a gap or a swap shows).
struct TLoop {
    static constexpr DWORD Frames = 4410;
    std::vector<std::int16_t> Samples;
    std::vector<WAVEHDR> Headers{2};

    TLoop() {
        for (DWORD i = 0; i < Frames; ++i) {
            Samples.push_back(static_cast<std::int16_t>(i * 7 - 15000));
            Samples.push_back(static_cast<std::int16_t>(12000 - i * 5));
        }
        for (int n = 0; n < 2; ++n) {
            Headers[n].lpData = reinterpret_cast<char*>(Samples.data() + n * Frames);
            Headers[n].dwBufferLength = Frames / 2 * 4;
            Headers[n].dwLoops = 0xFFFFFFFF;
        }
        Headers[0].dwFlags = WHDR_BEGINLOOP;
        Headers[1].dwFlags = WHDR_ENDLOOP;
    }
};

// Capture buffers given back as soon as they arrive; the data kept in order.
struct TRecorder {
    static constexpr DWORD BufferFrames = 2048;
    HWAVEIN Handle = 0;
    std::vector<std::vector<std::int16_t>> Blocks = std::vector<std::vector<std::int16_t>>(20);
    std::vector<WAVEHDR> Headers = std::vector<WAVEHDR>(20);
    std::vector<std::int16_t> Data;
    std::size_t Returned = 0;
    bool Keep = true;
    HWND Target = AllocateHWnd([this](const TMessage& Message) {
        if (Message.Msg != MM_WIM_DATA) return;
        auto* Header = reinterpret_cast<WAVEHDR*>(Message.LParam);
        const auto* First = reinterpret_cast<const std::int16_t*>(Header->lpData);
        Data.insert(Data.end(), First, First + Header->dwBytesRecorded / 2);
        ++Returned;
        if (Keep) waveInAddBuffer(Handle, Header, sizeof(WAVEHDR));
    });

    ~TRecorder() { DeallocateHWnd(Target); }

    MMRESULT Start(UINT Device) {
        if (const MMRESULT Result = waveInOpen(&Handle, Device, &Stereo16, Target, 0, CALLBACK_WINDOW)) return Result;
        for (std::size_t n = 0; n < Headers.size(); ++n) {
            Blocks[n].resize(BufferFrames * 2);
            Headers[n] = {};
            Headers[n].lpData = reinterpret_cast<char*>(Blocks[n].data());
            Headers[n].dwBufferLength = BufferFrames * 4;
            waveInPrepareHeader(Handle, &Headers[n], sizeof(WAVEHDR));
            waveInAddBuffer(Handle, &Headers[n], sizeof(WAVEHDR));
        }
        return waveInStart(Handle);
    }

    DWORD Position() {
        MMTIME Time{TIME_SAMPLES, {0}};
        waveInGetPosition(Handle, &Time, sizeof Time);
        return Time.u.sample;
    }
};

class AlsaLoopback : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_TEST_SERVER();
        alsa::Register();
        Output = OutputNamed("Tarvik loopback output");
        Input = InputNamed("Tarvik loopback monitor");
        ASSERT_NE(Output, ~0u);
        ASSERT_NE(Input, ~0u);
    }
    UINT Output = 0;
    UINT Input = 0;
};

}  // namespace

TEST_F(AlsaLoopback, LoopingPlaybackComesBackBitExactly) {
    TLoop Loop;
    HWAVEOUT Player = 0;
    ASSERT_EQ(waveOutOpen(&Player, Output, &Stereo16, 0, 0, 0), MMSYSERR_NOERROR);
    for (WAVEHDR& Header : Loop.Headers) {
        ASSERT_EQ(waveOutPrepareHeader(Player, &Header, sizeof Header), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(Player, &Header, sizeof Header), MMSYSERR_NOERROR);
    }
    TRecorder Recorder;
    ASSERT_EQ(Recorder.Start(Input), MMSYSERR_NOERROR);
    const std::size_t Wanted = 3 * Rate * 2;  // 3 s after the signal arrived
    std::size_t First = 0;
    EXPECT_TRUE(RunUntil(
        [&] {
            while (First < Recorder.Data.size() && Recorder.Data[First] == 0) ++First;
            return Recorder.Data.size() >= First + Wanted;
        },
        10s));

    // The first sample that is not silence starts a period somewhere; from
    // there on every sample must be the pattern's, without a gap.
    ASSERT_LT(First + Wanted, Recorder.Data.size() + 1);
    std::size_t Phase = 0;
    while (Phase < TLoop::Frames && Loop.Samples[2 * Phase] != Recorder.Data[First]) ++Phase;
    ASSERT_LT(Phase, TLoop::Frames) << "the captured signal is not the played one";
    std::size_t Mismatches = 0;
    for (std::size_t k = 0; k < Wanted; ++k)
        if (Recorder.Data[First + k] != Loop.Samples[(2 * Phase + k) % Loop.Samples.size()]) ++Mismatches;
    EXPECT_EQ(Mismatches, 0u);

    // Nothing was lost: the position runs ahead of what came back by at most
    // the queued buffers and the frames of the current read.
    const DWORD Position = Recorder.Position();
    const std::size_t Delivered = Recorder.Data.size() / 2;
    EXPECT_GE(Position, Delivered);
    EXPECT_LE(Position - Delivered, (Recorder.Headers.size() + 1) * TRecorder::BufferFrames);

    // Reset hands every header back at once, each exactly once.
    Recorder.Keep = false;
    const std::size_t Before = Recorder.Returned;
    EXPECT_EQ(waveInReset(Recorder.Handle), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutReset(Player), MMSYSERR_NOERROR);
    ProcessMessages();
    EXPECT_EQ(Recorder.Returned - Before, Recorder.Headers.size());
    for (WAVEHDR& Header : Recorder.Headers) EXPECT_EQ(waveInUnprepareHeader(Recorder.Handle, &Header, sizeof Header), 0u);
    for (WAVEHDR& Header : Loop.Headers) EXPECT_EQ(waveOutUnprepareHeader(Player, &Header, sizeof Header), 0u);
    EXPECT_EQ(waveInClose(Recorder.Handle), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(Player), MMSYSERR_NOERROR);
}
