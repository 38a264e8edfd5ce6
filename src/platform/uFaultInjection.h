// Calls that can be made to fail on purpose, so tests can walk every failure
// path of the components. A backend (or a system service) keeps one
// TFaultPoint per call it offers and asks it before doing any work; a failed
// call has no effect besides returning the code.
//
// Thread rules: any thread; the point guards itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace platform {

class TFaultPoint {
  public:
    // The Nth call from now (1 = the next one) fails with Code; later calls pass.
    void FailOnce(std::uint32_t Code, std::uint32_t Nth = 1) { Arm(Code, Nth, true); }
    // The Nth call from now and every call after it fail with Code.
    void FailFrom(std::uint32_t Code, std::uint32_t Nth = 1) { Arm(Code, Nth, false); }
    void Clear() {
        std::lock_guard Guard(FLock);
        FCode = 0;
    }

    // Counts one call: the code to fail it with, or 0 to let it pass.
    std::uint32_t Check() {
        std::lock_guard Guard(FLock);
        if (FCode == 0) return 0;
        if (FPassing > 0) {
            --FPassing;
            return 0;
        }
        const std::uint32_t Code = FCode;
        if (FOnce) FCode = 0;
        return Code;
    }

  private:
    void Arm(std::uint32_t Code, std::uint32_t Nth, bool Once) {
        std::lock_guard Guard(FLock);
        FCode = Code;
        FPassing = Nth > 0 ? Nth - 1 : 0;
        FOnce = Once;
    }

    std::mutex FLock;
    std::uint32_t FCode = 0;
    std::uint32_t FPassing = 0;
    bool FOnce = true;
};

// One fault point per member of an enumeration of calls (TCall::Count last).
template <class TCall>
class TFaultTable {
  public:
    TFaultPoint& operator[](TCall Call) { return FPoints[static_cast<std::size_t>(Call)]; }
    void Clear() {
        for (auto& Point : FPoints) Point.Clear();
    }

  private:
    std::array<TFaultPoint, static_cast<std::size_t>(TCall::Count)> FPoints;
};

}  // namespace platform
