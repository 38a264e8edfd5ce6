// Which readings belong to one part, so the history and its statistics never
// mix two. A reading starts a new part when
// - the set-up it was read with differs from the last reading's: the devices,
//   the rate or the bits, the reference resistor, the wiring (Swap) or the
//   part on the virtual bench;
// - its model differs (Ls after Lp, Cs after Ls, Rx after Cs);
// - its main value jumps from the last reading's by more than JumpUncertainties
//   of their combined standard uncertainties and by more than JumpShare of the
//   larger value: another part on the clips. Slow drift of one part, reading
//   by reading, never starts a new one; nor does a jump within the noise of a
//   part whose uncertainty is large.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "uComponentReading.h"

struct THistorySetUp {
    QString Output;  // device names
    QString Input;
    std::uint32_t Sampling = 0;  // Hz
    std::uint16_t Bits = 0;
    double Resistor = 0;  // ohms
    bool Swap = false;
    QString BenchPart;  // the virtual bench's component; empty off the bench

    bool operator==(const THistorySetUp& Other) const = default;
};

class THistoryPart {
  public:
    static constexpr long double JumpUncertainties = 10;
    static constexpr long double JumpShare = 0.01L;

    // Whether Reading, read with SetUp, starts a new part (the first reading
    // does); it becomes the last reading either way.
    bool StartsNewPart(const THistorySetUp& SetUp, const TComponentReading& Reading);

  private:
    std::optional<THistorySetUp> FSetUp;
    std::optional<TComponentReading> FLast;
};
