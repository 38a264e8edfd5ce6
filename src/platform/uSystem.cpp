/*
 * Gives the platform layer its clock, sleep, tracked heap blocks and executable path. TimeOfDay
 * asks an installed source first and falls back to the system's local time. Blocks from
 * GlobalAlloc enter one shared set of live pointers, and GlobalFree releases just what it finds
 * there, so the set is both the ownership check and the count. Each of the two calls consults its
 * fault point before touching memory.
 */
#include "uSystem.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace platform {
namespace {

std::mutex TimeLock;
std::function<double()> TimeSource;

double SystemTimeOfDay() {
    timespec Now{};
    clock_gettime(CLOCK_REALTIME, &Now);
    tm Local{};
    localtime_r(&Now.tv_sec, &Local);
    const long long Milliseconds =
        ((Local.tm_hour * 60LL + Local.tm_min) * 60 + Local.tm_sec) * 1000 + Now.tv_nsec / 1000000;
    // Noon is 43,200,000 ms, which gives 0.5.
    return static_cast<double>(Milliseconds) / 86400000.0;
}

// The live blocks: GlobalFree refuses anything else, and a block whose free
// was refused stays reachable here instead of showing up as a leak.
struct TBlocks {
    std::mutex Lock;
    std::unordered_set<void*> Live;
    TFaultPoint AllocFaults;
    TFaultPoint FreeFaults;
};

TBlocks& Blocks() {
    static TBlocks* const Instance = new TBlocks;
    return *Instance;
}

}  // namespace

double TimeOfDay() {
    std::function<double()> Source;
    {
        std::lock_guard Guard(TimeLock);
        Source = TimeSource;
    }
    // Called on a copy with TimeLock released, so a source may itself call SetTimeOfDaySource
    // without deadlocking.
    return Source ? Source() : SystemTimeOfDay();
}

void SetTimeOfDaySource(std::function<double()> Source) {
    std::lock_guard Guard(TimeLock);
    TimeSource = std::move(Source);
}

void Sleep(std::uint32_t Milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

void* GlobalAlloc(std::uint32_t Flags, std::size_t Bytes) {
    TBlocks& B = Blocks();
    if (B.AllocFaults.Check() != 0) return nullptr;
    // malloc(0) may return nullptr, which would look like a failure, so an empty request still
    // gets one byte.
    void* Block = std::malloc(Bytes == 0 ? 1 : Bytes);
    if (Block == nullptr) return nullptr;
    if (Flags & GMEM_ZEROINIT) std::memset(Block, 0, Bytes);
    std::lock_guard Guard(B.Lock);
    B.Live.insert(Block);
    return Block;
}

void* GlobalFree(void* Block) {
    if (Block == nullptr) return nullptr;
    TBlocks& B = Blocks();
    if (B.FreeFaults.Check() != 0) return Block;
    {
        std::lock_guard Guard(B.Lock);
        // Erased before the free: afterwards another thread could be given the same address, and
        // its new entry would be the one removed.
        if (B.Live.erase(Block) == 0) return Block;
    }
    std::free(Block);
    return nullptr;
}

std::size_t GlobalBlockCount() {
    TBlocks& B = Blocks();
    std::lock_guard Guard(B.Lock);
    return B.Live.size();
}

TFaultPoint& GlobalAllocFaults() { return Blocks().AllocFaults; }
TFaultPoint& GlobalFreeFaults() { return Blocks().FreeFaults; }

std::string ExecutablePath() {
    char Path[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t Length = readlink("/proc/self/exe", Path, sizeof Path - 1);
    if (Length <= 0) return {};
    return std::string(Path, static_cast<std::size_t>(Length));
}

}  // namespace platform
