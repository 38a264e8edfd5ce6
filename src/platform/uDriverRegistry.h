// The list of backends of one service (wave, mixer). Global device numbers
// follow the registry's order: real sound cards first, then simulated ones,
// each kind in registration order. The wave service keeps one registry
// (WaveDrivers() in uWaveDriver.h); the mixer service instantiates the same
// template for its own driver interface.
//
// Thread rules: any thread; the registry guards itself. A service takes a
// snapshot (Drivers()) per call and never calls a driver under the lock.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

enum class TDriverKind { Real, Simulated };

template <class TDriver>
class TDriverRegistry {
  public:
    void Register(std::shared_ptr<TDriver> Driver, TDriverKind Kind) {
        std::lock_guard Guard(FLock);
        FEntries.push_back({std::move(Driver), Kind});
    }

    // Takes a driver out of the numbering. Streams or handles already open on
    // it keep working: they own what they need.
    void Unregister(const TDriver* Driver) {
        std::lock_guard Guard(FLock);
        std::erase_if(FEntries, [Driver](const TEntry& Entry) { return Entry.Driver.get() == Driver; });
    }

    // The drivers in numbering order.
    std::vector<std::shared_ptr<TDriver>> Drivers() const {
        std::lock_guard Guard(FLock);
        std::vector<std::shared_ptr<TDriver>> Result;
        for (TDriverKind Kind : {TDriverKind::Real, TDriverKind::Simulated})
            for (const TEntry& Entry : FEntries)
                if (Entry.Kind == Kind) Result.push_back(Entry.Driver);
        return Result;
    }

  private:
    struct TEntry {
        std::shared_ptr<TDriver> Driver;
        TDriverKind Kind;
    };
    mutable std::mutex FLock;
    std::vector<TEntry> FEntries;
};

}  // namespace platform
