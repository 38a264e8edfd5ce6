#include "uSimCore.h"

#include "uSimStreams.h"

namespace platform::sim {

std::uint64_t FramesIn(std::int64_t Nanoseconds, DWORD Rate) {
    if (Nanoseconds <= 0) return 0;
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(Nanoseconds) * Rate / 1000000000u);
}

TSimCore::TSimCore(TClockMode AMode) : Mode(AMode) {}

TSimCore::~TSimCore() {
    {
        std::lock_guard Guard(FLock);
        FStopping = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
}

std::int64_t TSimCore::Now() const {
    if (Mode == TClockMode::Virtual) return FVirtualNow;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - FEpoch)
        .count();
}

void TSimCore::CatchUp() {
    if (Mode == TClockMode::RealTime) RunTo(Now());
}

void TSimCore::AdvanceTo(std::int64_t Time) {
    if (Mode != TClockMode::Virtual || Time <= FVirtualNow) return;
    FVirtualNow = Time;
    RunTo(Time);
}

void TSimCore::RunTo(std::int64_t Time) {
    // The output first: the inputs record what it has played by Time.
    if (OutputStream) OutputStream->Run(Time);
    if (InputStream) InputStream->Run(Time);
}

void TSimCore::StartClockThread() {
    FThread = std::thread([this] { ClockThread(); });
}

void TSimCore::ClockThread() {
    // A few milliseconds per round: the buffers the devices use hold tens of
    // milliseconds, so each comes back close to when it is full.
    constexpr auto Period = std::chrono::milliseconds(2);
    std::unique_lock Guard(FLock);
    while (!FStopping) {
        FWake.wait_for(Guard, Period);
        if (!FStopping) RunTo(Now());
    }
}

}  // namespace platform::sim
