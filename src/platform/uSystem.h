// System services of the platform layer: time of day, sleep, fixed memory
// blocks and the executable's path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "uFaultInjection.h"

namespace platform {

// Time of day as a fraction of a day, millisecond resolution. A test or the
// virtual-time bench may replace the source; an empty function restores the
// system clock.
double TimeOfDay();
void SetTimeOfDaySource(std::function<double()> Source);

void Sleep(std::uint32_t Milliseconds);

// Fixed memory blocks for audio data (not zeroed). GlobalFree returns nullptr
// on success and the block itself on failure.
constexpr std::uint32_t GMEM_FIXED = 0x0000;
constexpr std::uint32_t GMEM_NOCOMPACT = 0x0010;
constexpr std::uint32_t GMEM_NODISCARD = 0x0020;
constexpr std::uint32_t GMEM_DDESHARE = 0x2000;
constexpr std::uint32_t GMEM_ZEROINIT = 0x0040;
void* GlobalAlloc(std::uint32_t Flags, std::size_t Bytes);
// Freeing nullptr succeeds and does nothing; a pointer that is not a live
// block fails (returns it) and is left alone.
void* GlobalFree(void* Block);

// For tests: the blocks allocated and not yet freed, and the fault points of
// the two calls (an allocation fault returns nullptr, a free fault returns the
// block, which stays allocated).
std::size_t GlobalBlockCount();
TFaultPoint& GlobalAllocFaults();
TFaultPoint& GlobalFreeFaults();

// The absolute path of the running executable.
std::string ExecutablePath();

}  // namespace platform
