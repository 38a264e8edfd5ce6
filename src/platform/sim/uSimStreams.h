// The two kinds of stream of the simulated card. Every function of theirs
// (and Run, called by the clock) runs under the core's lock; the
// TWaveStream functions take it themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "uSimCore.h"
#include "uWaveDriver.h"
#include "uWaveQueues.h"

namespace platform::sim {

// What both kinds of stream share: the card, the way back to the component,
// the format and the fault table of their direction.
class TSimStream : public TWaveStream {
  public:
    MMRESULT Prepare(WAVEHDR*) override { return Fault(TWaveCall::Prepare); }
    MMRESULT Unprepare(WAVEHDR*) override { return Fault(TWaveCall::Unprepare); }

    DWORD Rate() const { return FFormat.nSamplesPerSec; }
    void Notice(const std::string& Text, bool Ok) { FSink.DeviceNotice(Text, Ok); }
    void Lost(const std::string& Text) { FSink.DeviceLost(Text); }

  protected:
    // Faults names the core's fault table of the stream's direction.
    TSimStream(std::shared_ptr<TSimCore> Core, TWaveBufferSink& Sink, const WAVEFORMATEX& Format,
               TFaultTable<TWaveCall> TSimCore::*Faults)
        : FCore(std::move(Core)), FSink(Sink), FFormat(Format), FFaults((*FCore).*Faults) {}

    // The code the fault table has Call fail with; 0 lets it go on.
    MMRESULT Fault(TWaveCall Call) { return FFaults[Call].Check(); }
    // A call that changes or reads the stream: unless the fault table fails
    // it, Body runs under the core's lock once the streams have caught up.
    template <class TBody>
    MMRESULT CaughtUp(TWaveCall Call, TBody&& Body) {
        if (const MMRESULT Code = Fault(Call)) return Code;
        std::lock_guard Guard(FCore->Lock());
        FCore->CatchUp();
        Body();
        return MMSYSERR_NOERROR;
    }

    const std::shared_ptr<TSimCore> FCore;
    TWaveBufferSink& FSink;
    const WAVEFORMATEX FFormat;

  private:
    TFaultTable<TWaveCall>& FFaults;
};

// Plays its headers on the card's clock from the moment it is opened (no
// header queued: silence, the clock goes on) and drives the bench with the
// loop it plays.
class TSimOutStream final : public TSimStream {
  public:
    TSimOutStream(std::shared_ptr<TSimCore> Core, TWaveBufferSink& Sink, const WAVEFORMATEX& Format);
    ~TSimOutStream() override;

    MMRESULT Queue(WAVEHDR* Header) override;
    MMRESULT Start() override;
    MMRESULT Reset() override;
    MMRESULT GetPosition(DWORD& Samples) override;
    MMRESULT Close() override;

    void Run(std::int64_t Time);
    std::int64_t OpenTime() const { return FOpened; }
    // Where the loop now driving the bench lies for an input stream started
    // at InputStart: input frame i meets the loop's frame (i + Offset) mod
    // period from i >= FirstFrame on. False when no loop drives the bench.
    bool Drive(std::int64_t InputStart, std::int64_t& Offset, std::uint64_t& FirstFrame) const;

  private:
    void UpdateDrive();

    const std::int64_t FOpened;  // card time of the open: clock frame 0
    TWavePlayQueue FQueue;
    std::uint64_t FSilent = 0;  // clock frames that found the queue empty
    bool FDriving = false;
    std::uint64_t FDriveStart = 0;  // clock frame at which the driving loop began
    std::uint64_t FDriveFrames = 0;
};

// Records on the card's clock from Start to Reset.
class TSimInStream final : public TSimStream {
  public:
    TSimInStream(std::shared_ptr<TSimCore> Core, TWaveBufferSink& Sink, const WAVEFORMATEX& Format);
    ~TSimInStream() override;

    MMRESULT Queue(WAVEHDR* Header) override;
    MMRESULT Start() override;
    MMRESULT Reset() override;
    MMRESULT GetPosition(DWORD& Samples) override;
    MMRESULT Close() override;
    // None: the bench answers the loop in its steady state from the frame
    // the loop reached the fixture on (Render).
    MMRESULT GetLead(DWORD& Frames) override;
    // The bench answers the loop in its steady state.
    bool SteadyFromLead() const override { return true; }

    void Run(std::int64_t Time);
    bool Started() const { return FStarted; }
    std::int64_t StartTime() const { return FStart; }

  private:
    void Render(std::uint64_t FirstFrame, char* Data, std::uint64_t Frames);

    TWaveRecordQueue FQueue;
    bool FStarted = false;
    std::int64_t FStart = 0;
    std::uint64_t FTaken = 0;     // frames since Start
    std::uint64_t FPosition = 0;  // position at Start (what earlier runs and resets counted)
};

}  // namespace platform::sim
