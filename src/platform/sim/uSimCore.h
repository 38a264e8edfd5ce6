// The state of one simulated card shared by its driver, its streams and its
// clock thread: the clock, the device settings, the fault tables, the bench
// and the open streams. Lock() guards everything but the bench (which guards
// itself); the streams run under it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "uSimBench.h"
#include "uSimCard.h"

namespace platform::sim {

class TSimOutStream;
class TSimInStream;

// Frames of a stream at Rate in Nanoseconds (rounded down).
std::uint64_t FramesIn(std::int64_t Nanoseconds, DWORD Rate);

class TSimCore {
  public:
    explicit TSimCore(TClockMode Mode);
    ~TSimCore();

    const TClockMode Mode;
    TSimBench Bench;
    TSimDeviceConfig Output;
    TSimDeviceConfig Input;
    TFaultTable<TWaveCall> OutputFaults;
    TFaultTable<TWaveCall> InputFaults;

    std::mutex& Lock() { return FLock; }
    // The card's time in nanoseconds since creation.
    std::int64_t Now() const;
    // Runs the open streams up to Now() (a GUI call does this before it
    // changes a stream, so positions are exact in real time too). Under Lock().
    void CatchUp();
    // Virtual time: moves the clock to Time and runs the streams. Under Lock().
    void AdvanceTo(std::int64_t Time);

    // The open streams (at most one per direction). Under Lock().
    TSimOutStream* OutputStream = nullptr;
    TSimInStream* InputStream = nullptr;

    // Starts the clock thread of a real-time card; stopped by the destructor.
    void StartClockThread();

  private:
    void RunTo(std::int64_t Time);
    void ClockThread();

    std::mutex FLock;
    std::int64_t FVirtualNow = 0;
    const std::chrono::steady_clock::time_point FEpoch = std::chrono::steady_clock::now();
    std::thread FThread;
    std::condition_variable FWake;
    bool FStopping = false;
};

}  // namespace platform::sim
