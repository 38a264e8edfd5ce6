/*
 * Assembles a simulated card from two shared objects, the core with its clock, bench and streams
 * and the wave driver over it, and keeps that driver registered while the card lives. Calls that
 * move the clock or use a stream take the core's lock and leave running the streams to the core.
 * In virtual mode the card also installs the time-of-day source and, on request, the idle hook;
 * both hold the core weakly, so neither prolongs its life.
 */
#include "uSimCard.h"

#include <cmath>

#include "uMessageLoop.h"
#include "uSimCore.h"
#include "uSimStreams.h"
#include "uSimWaveDriver.h"
#include "uSystem.h"

namespace platform::sim {
namespace {

constexpr long double VirtualDayStart = 0.5;  // the virtual clock starts at noon
constexpr std::int64_t NanosecondsPerDay = 86400LL * 1000000000LL;
constexpr DWORD FallbackRate = 44100;

}  // namespace

TSimCard::TSimCard(TClockMode Mode) : FCore(std::make_shared<TSimCore>(Mode)) {
    FDriver = std::make_shared<TSimWaveDriver>(FCore);
    WaveDrivers().Register(FDriver, TDriverKind::Simulated);
    // A real-time card leaves the time of day alone, so the destructor removes the source in
    // virtual mode only.
    if (Mode == TClockMode::RealTime) {
        FCore->StartClockThread();
        return;
    }
    // The time of day in whole milliseconds of the virtual clock.
    std::weak_ptr<TSimCore> Core = FCore;
    SetTimeOfDaySource([Core] {
        const auto Locked = Core.lock();
        const std::int64_t Now = Locked ? Locked->Now() : 0;
        // After 90 s of virtual time this is 90000 + 43200000 = 43290000 ms, a minute and a half
        // past noon; the remainder below wraps it at midnight.
        const std::int64_t Milliseconds =
            Now / 1000000 + static_cast<std::int64_t>(VirtualDayStart * 86400000);
        return static_cast<double>(Milliseconds % (NanosecondsPerDay / 1000000)) / 86400000.0;
    });
}

TSimCard::~TSimCard() {
    WaveDrivers().Unregister(FDriver.get());
    if (FCore->Mode == TClockMode::Virtual) SetTimeOfDaySource({});
    if (FFreeRunning) SetIdleHook({});
}

TClockMode TSimCard::Mode() const { return FCore->Mode; }
TSimBench& TSimCard::Bench() { return FCore->Bench; }
TSimDeviceConfig& TSimCard::Output() { return FCore->Output; }
TSimDeviceConfig& TSimCard::Input() { return FCore->Input; }
TFaultTable<TWaveCall>& TSimCard::OutputFaults() { return FCore->OutputFaults; }
TFaultTable<TWaveCall>& TSimCard::InputFaults() { return FCore->InputFaults; }
std::shared_ptr<TWaveDriver> TSimCard::WaveDriver() const { return FDriver; }

namespace {

// Sums the device counts of the drivers listed before Driver: if those have 2 and 1 devices in
// this direction, the result is 3. A driver that is not in the list gives -1.
int DeviceId(const TWaveDriver* Driver, TWaveDirection Direction) {
    int First = 0;
    for (const auto& Registered : WaveDrivers().Drivers()) {
        if (Registered.get() == Driver) return First;
        First += static_cast<int>(Registered->GetNumDevs(Direction));
    }
    return -1;
}

}  // namespace

int TSimCard::OutputDeviceId() const { return DeviceId(FDriver.get(), TWaveDirection::Output); }
int TSimCard::InputDeviceId() const { return DeviceId(FDriver.get(), TWaveDirection::Input); }

std::chrono::nanoseconds TSimCard::Now() const {
    std::lock_guard Guard(FCore->Lock());
    return std::chrono::nanoseconds(FCore->Now());
}

void TSimCard::Advance(std::chrono::nanoseconds Time) {
    std::lock_guard Guard(FCore->Lock());
    FCore->AdvanceTo(FCore->Now() + Time.count());
}

void TSimCard::AdvanceFrames(std::uint64_t Frames) {
    std::lock_guard Guard(FCore->Lock());
    // Whole frames of the reference stream's own clock, so that exactly
    // Frames of its frames pass.
    DWORD Rate = FallbackRate;
    std::int64_t Origin = 0;
    // A started input is preferred, then the output; an input that is open but not started has no
    // start time yet, so it lends only its rate.
    if (const TSimInStream* Input = FCore->InputStream; Input && Input->Started()) {
        Rate = Input->Rate();
        Origin = Input->StartTime();
    } else if (const TSimOutStream* Output = FCore->OutputStream) {
        Rate = Output->Rate();
        Origin = Output->OpenTime();
    } else if (const TSimInStream* Opened = FCore->InputStream) {
        Rate = Opened->Rate();
    }
    // Rounding down here and up below lands on the first nanosecond at which the target frame is
    // complete. One frame at 44100 Hz from time 0 gives 22676 ns; 22675 ns would still count as 0
    // frames.
    const std::uint64_t Target = FramesIn(FCore->Now() - Origin, Rate) + Frames;
    const unsigned __int128 Ticks = static_cast<unsigned __int128>(Target) * 1000000000u;
    const std::int64_t Time = Origin + static_cast<std::int64_t>((Ticks + Rate - 1) / Rate);
    FCore->AdvanceTo(Time);
}

void TSimCard::SetFreeRunning(bool On, std::chrono::nanoseconds Step) {
    if (FCore->Mode != TClockMode::Virtual) return;
    FFreeRunning = On;
    if (!On) {
        SetIdleHook({});
        return;
    }
    std::weak_ptr<TSimCore> Core = FCore;
    SetIdleHook([Core, Step] {
        const auto Locked = Core.lock();
        if (!Locked) return false;
        std::lock_guard Guard(Locked->Lock());
        Locked->AdvanceTo(Locked->Now() + Step.count());
        return true;
    });
}

bool TSimCard::RaiseDeviceNotice(TWaveDirection Direction, const std::string& Text, bool Ok) {
    return OnStream(Direction, [&](TSimStream& Stream) { Stream.Notice(Text, Ok); });
}

bool TSimCard::RaiseDeviceLost(TWaveDirection Direction, const std::string& Text) {
    return OnStream(Direction, [&](TSimStream& Stream) { Stream.Lost(Text); });
}

// The stream pointer is read and used under one hold of the lock. Call must not take the core's
// lock itself, as the mutex is not recursive.
bool TSimCard::OnStream(TWaveDirection Direction, const std::function<void(TSimStream&)>& Call) {
    std::lock_guard Guard(FCore->Lock());
    TSimStream* Stream = FCore->InputStream;
    if (Direction == TWaveDirection::Output) Stream = FCore->OutputStream;
    if (!Stream) return false;
    Call(*Stream);
    return true;
}

}  // namespace platform::sim
