// The two kinds of stream of the simulated card. Every function of theirs
// (and Run, called by the clock) runs under the core's lock; the
// TWaveStream functions take it themselves.
#pragma once

#include <cstdint>
#include <memory>

#include "uSimCore.h"
#include "uWaveDriver.h"
#include "uWaveQueues.h"

namespace platform::sim {

// Plays its headers on the card's clock from the moment it is opened (no
// header queued: silence, the clock goes on) and drives the bench with the
// loop it plays.
class TSimOutStream final : public TWaveStream {
  public:
    TSimOutStream(std::shared_ptr<TSimCore> Core, TWaveBufferSink& Sink, const WAVEFORMATEX& Format);
    ~TSimOutStream() override;

    MMRESULT Prepare(WAVEHDR* Header) override;
    MMRESULT Unprepare(WAVEHDR* Header) override;
    MMRESULT Queue(WAVEHDR* Header) override;
    MMRESULT Start() override;
    MMRESULT Reset() override;
    MMRESULT GetPosition(DWORD& Samples) override;
    MMRESULT Close() override;

    void Run(std::int64_t Time);
    DWORD Rate() const { return FFormat.nSamplesPerSec; }
    std::int64_t OpenTime() const { return FOpened; }
    // Where the loop now driving the bench lies for an input stream started
    // at InputStart: input frame i meets the loop's frame (i + Offset) mod
    // period from i >= FirstFrame on. False when no loop drives the bench.
    bool Drive(std::int64_t InputStart, std::int64_t& Offset, std::uint64_t& FirstFrame) const;

  private:
    void UpdateDrive();
    MMRESULT Fault(TWaveCall Call);

    std::shared_ptr<TSimCore> FCore;
    TWaveBufferSink& FSink;
    const WAVEFORMATEX FFormat;
    const std::int64_t FOpened;  // card time of the open: clock frame 0
    TWavePlayQueue FQueue;
    std::uint64_t FSilent = 0;  // clock frames that found the queue empty
    bool FDriving = false;
    std::uint64_t FDriveStart = 0;  // clock frame at which the driving loop began
    std::uint64_t FDriveFrames = 0;
};

// Records on the card's clock from Start to Reset.
class TSimInStream final : public TWaveStream {
  public:
    TSimInStream(std::shared_ptr<TSimCore> Core, TWaveBufferSink& Sink, const WAVEFORMATEX& Format);
    ~TSimInStream() override;

    MMRESULT Prepare(WAVEHDR* Header) override;
    MMRESULT Unprepare(WAVEHDR* Header) override;
    MMRESULT Queue(WAVEHDR* Header) override;
    MMRESULT Start() override;
    MMRESULT Reset() override;
    MMRESULT GetPosition(DWORD& Samples) override;
    MMRESULT Close() override;

    void Run(std::int64_t Time);
    bool Started() const { return FStarted; }
    std::int64_t StartTime() const { return FStart; }
    DWORD Rate() const { return FFormat.nSamplesPerSec; }

  private:
    void Render(std::uint64_t FirstFrame, char* Data, std::uint64_t Frames);
    MMRESULT Fault(TWaveCall Call);

    std::shared_ptr<TSimCore> FCore;
    TWaveBufferSink& FSink;
    const WAVEFORMATEX FFormat;
    TWaveRecordQueue FQueue;
    bool FStarted = false;
    std::int64_t FStart = 0;
    std::uint64_t FTaken = 0;     // frames since Start
    std::uint64_t FPosition = 0;  // position at Start (what earlier runs and resets counted)
};

}  // namespace platform::sim
