// The simulated sound card: one wave output and one wave input device, both
// named "Virtual bench (simulated)", playing into and recording from the
// virtual bench (uSimBench.h). Creating a TSimCard registers it with the wave
// service as a simulated backend (numbered after every real card);
// destroying it takes it out again.
//
// The clock is chosen at creation:
// - TClockMode::RealTime: a thread of the card runs the streams at their
//   sampling rates, as a sound card does (the GUI, the command-line program);
// - TClockMode::Virtual: nothing runs by itself; Advance / AdvanceFrames move
//   the clock and run the streams on the calling thread, and the platform's
//   TimeOfDay follows the virtual clock (starting at noon). SetFreeRunning
//   lets the message loop's idle hook advance it whenever no message is
//   pending, so a program runs as fast as the processor allows.
//
// Per-test configuration (Output(), Input()) is read by the wave calls on the
// GUI thread: the capability mask, the support flags, the channel count and
// the formats the device refuses. Every wave call of the card can be made to
// fail (OutputFaults(), InputFaults()).
//
// The simulated mixer attaches to a card from outside: it drives Bench()'s
// level inputs and registers its own mixer driver; WaveDriver() tells it which
// wave devices are this card's.
//
// Threads: everything here on the GUI thread (the thread that runs the
// message loop), except Bench(), whose setters may be called from any thread,
// and RaiseDeviceNotice.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uFaultInjection.h"
#include "uMMSystem.h"
#include "uSimBench.h"
#include "uWaveDriver.h"

namespace platform::sim {

enum class TClockMode { RealTime, Virtual };

// The wave calls that reach the card, for fault injection; Queue is
// waveOutWrite on the output side and waveInAddBuffer on the input side.
enum class TWaveCall { GetDevCaps, Open, Prepare, Unprepare, Queue, Start, Reset, GetPosition, Close, Count };

// A format the device refuses: every field that is not 0 must match (Flags:
// all its bits set in the open flags). {48000} refuses 48000 Hz; {48000, 0, 0,
// WAVE_FORMAT_DIRECT} refuses 48000 Hz only with the direct flag.
struct TFormatRule {
    DWORD Rate = 0;
    WORD Bits = 0;
    WORD Channels = 0;
    DWORD Flags = 0;
};

constexpr DWORD SimFormatsAll = 0x000FFFFF;  // 11025 .. 96000 Hz, mono/stereo, 8/16 bits
constexpr DWORD SimSupportDefault = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME | WAVECAPS_SAMPLEACCURATE;

struct TSimDeviceConfig {
    DWORD Formats = SimFormatsAll;
    DWORD Support = SimSupportDefault;  // output only; with WAVECAPS_SYNC an open needs WAVE_ALLOWSYNC
    WORD Channels = 2;
    std::vector<TFormatRule> Refused;
};

class TSimCore;
class TSimStream;

class TSimCard {
  public:
    explicit TSimCard(TClockMode Mode);
    ~TSimCard();
    TSimCard(const TSimCard&) = delete;
    TSimCard& operator=(const TSimCard&) = delete;

    TClockMode Mode() const;
    TSimBench& Bench();
    TSimDeviceConfig& Output();
    TSimDeviceConfig& Input();
    TFaultTable<TWaveCall>& OutputFaults();
    TFaultTable<TWaveCall>& InputFaults();

    // The global device numbers of the card's output and input (-1 when the
    // card is not registered, which does not happen while it lives).
    int OutputDeviceId() const;
    int InputDeviceId() const;
    std::shared_ptr<TWaveDriver> WaveDriver() const;

    // The card's clock: time since creation.
    std::chrono::nanoseconds Now() const;
    // Virtual time only (ignored in real time): moves the clock on and runs
    // the streams up to the new time; the notifications are posted, to be
    // delivered by the message loop. AdvanceFrames counts frames at the rate
    // of the open input stream, else of the open output stream, else 44100.
    void Advance(std::chrono::nanoseconds Time);
    void AdvanceFrames(std::uint64_t Frames);
    // Virtual time only: while On, the message loop's idle hook advances the
    // clock by Step whenever no message is pending.
    void SetFreeRunning(bool On, std::chrono::nanoseconds Step = std::chrono::milliseconds(10));

    // For tests: the open stream of Direction reports Text as a device notice
    // (as a real card's thread reports an underrun or a lost device); false
    // when no stream of Direction is open. Any thread.
    bool RaiseDeviceNotice(TWaveDirection Direction, const std::string& Text, bool Ok);
    // Likewise the notice that the device is gone (TWaveBufferSink::DeviceLost).
    bool RaiseDeviceLost(TWaveDirection Direction, const std::string& Text);

  private:
    // Call on the open stream of Direction, under the core's lock; false
    // when none is open.
    bool OnStream(TWaveDirection Direction, const std::function<void(TSimStream&)>& Call);

    std::shared_ptr<TSimCore> FCore;
    std::shared_ptr<TWaveDriver> FDriver;
    bool FFreeRunning = false;
};

}  // namespace platform::sim
