// Playing and recording through the wave service in the ALSA tests: a
// looping player and a recorder that gives every buffer straight back.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "uMMSystem.h"
#include "uMessageLoop.h"

namespace alsatest {

constexpr platform::DWORD TestRate = 44100;
const platform::WAVEFORMATEX Stereo16{platform::WAVE_FORMAT_PCM, 2, TestRate, TestRate * 4, 4, 16, 0};

// Plays Samples (stereo 16 bit, an even number of frames) in an endless
// loop of two buffers, each with one half.
class TLoopPlayer {
  public:
    explicit TLoopPlayer(std::vector<std::int16_t> Samples);
    ~TLoopPlayer();
    platform::MMRESULT Start(int Device);

    const std::vector<std::int16_t> Samples;

  private:
    platform::HWAVEOUT FHandle = 0;
    std::vector<platform::WAVEHDR> FHeaders{2};
};

class TRecorder {
  public:
    static constexpr platform::DWORD BufferFrames = 2048;
    static constexpr std::size_t BufferCount = 20;

    TRecorder();
    ~TRecorder();
    // Opens Device with every buffer queued, then starts it.
    platform::MMRESULT Start(int Device);
    platform::MMRESULT Open(int Device);
    platform::MMRESULT Start();
    // waveInGetLead of the open device.
    platform::MMRESULT Lead(platform::DWORD& Frames);
    // Stops giving buffers back, resets and closes; the buffers handed back
    // by the reset are counted in Returned.
    void Stop();
    platform::DWORD Position();
    // The peak of the left channel over the next Measure, after Settle.
    double PeakAfter(std::chrono::milliseconds Settle, std::chrono::milliseconds Measure);

    std::vector<std::int16_t> Data;  // everything recorded, in order
    std::size_t Returned = 0;

  private:
    platform::HWAVEIN FHandle = 0;
    bool FKeep = true;
    std::vector<std::vector<std::int16_t>> FBlocks;
    std::vector<platform::WAVEHDR> FHeaders;
    platform::HWND FTarget = 0;
};

// Pumps the message loop for Time.
void PumpFor(std::chrono::milliseconds Time);

}  // namespace alsatest
