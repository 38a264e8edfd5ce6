// A small rig for driving the simulated card through the wave service the
// way the devices do: a notification target that records what arrives, and
// buffers with their headers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "uMMSystem.h"
#include "uMessageLoop.h"
#include "uSimCard.h"

namespace rig {

using namespace platform;

inline WAVEFORMATEX Format(DWORD Rate, WORD Bits = 16, WORD Channels = 2) {
    WAVEFORMATEX F{};
    F.wFormatTag = WAVE_FORMAT_PCM;
    F.nChannels = Channels;
    F.nSamplesPerSec = Rate;
    F.wBitsPerSample = Bits;
    F.nBlockAlign = static_cast<WORD>(Channels * Bits / 8);
    F.nAvgBytesPerSec = Rate * F.nBlockAlign;
    return F;
}

// Records every message posted to it.
struct TNotices {
    TNotices() : Target(AllocateHWnd([this](const TMessage& M) { Got.push_back(M); })) {}
    ~TNotices() { DeallocateHWnd(Target); }
    TNotices(const TNotices&) = delete;
    TNotices& operator=(const TNotices&) = delete;

    // Delivers what is pending and hands it over.
    std::vector<TMessage> Take() {
        ProcessMessages();
        return std::exchange(Got, {});
    }

    HWND Target;
    std::vector<TMessage> Got;
};

// A buffer of Frames frames with its header (the data zeroed).
struct TBuffer {
    TBuffer(DWORD Frames, const WAVEFORMATEX& F) : Data(std::size_t{Frames} * F.nBlockAlign) {
        Header.lpData = Data.data();
        Header.dwBufferLength = static_cast<DWORD>(Data.size());
    }
    std::vector<char> Data;
    WAVEHDR Header{};

    LPARAM Address() { return reinterpret_cast<LPARAM>(&Header); }
    // Sample of Channel at Frame, 16-bit data, in full-scale units.
    long double Sample(DWORD Frame, unsigned Channel, WORD Channels = 2) const {
        std::int16_t Value;
        std::memcpy(&Value, Data.data() + (std::size_t{Frame} * Channels + Channel) * 2, 2);
        return Value / 32767.5L;
    }
};

inline void Put16(TBuffer& B, DWORD Frame, WORD Channels, long double Value) {
    const auto Code = static_cast<std::int16_t>(std::nearbyint(Value * 32767.5L));
    for (WORD C = 0; C < Channels; ++C)
        std::memcpy(B.Data.data() + (std::size_t{Frame} * Channels + C) * 2, &Code, 2);
}

// Records Frames frames from Card's input in format F (after Skip frames of
// the card's clock), in virtual time, and closes the input again.
inline TBuffer CaptureFrames(sim::TSimCard& Card, TNotices& Notices, const WAVEFORMATEX& F, DWORD Frames,
                             DWORD Skip = 0) {
    TBuffer B(Frames, F);
    HWAVEIN In = 0;
    EXPECT_EQ(waveInOpen(&In, Card.InputDeviceId(), &F, Notices.Target, 0, CALLBACK_WINDOW), 0u);
    Card.AdvanceFrames(Skip);
    EXPECT_EQ(waveInPrepareHeader(In, &B.Header, sizeof(WAVEHDR)), 0u);
    EXPECT_EQ(waveInAddBuffer(In, &B.Header, sizeof(WAVEHDR)), 0u);
    EXPECT_EQ(waveInStart(In), 0u);
    Card.AdvanceFrames(Frames);
    EXPECT_EQ(B.Header.dwBytesRecorded, B.Header.dwBufferLength);
    EXPECT_EQ(waveInReset(In), 0u);
    EXPECT_EQ(waveInUnprepareHeader(In, &B.Header, sizeof(WAVEHDR)), 0u);
    EXPECT_EQ(waveInClose(In), 0u);
    ProcessMessages();
    return B;
}

}  // namespace rig
