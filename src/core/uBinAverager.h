// Averages the raw bin impedances of successive averaging windows for a
// compensation step, until at least a given time has been seen.
#pragma once

#include <vector>

#include "uComponentReading.h"

class TBinAverager {
  public:
    explicit TBinAverager(long double MinSeconds = 1) : FMinSeconds(MinSeconds) {}

    // Adds one window of Seconds of signal. A window whose bins differ in
    // count or frequency from those seen so far (the block size or rate
    // changed) starts the average anew. A bin counts as usable in the
    // average only when it was usable in every window.
    void Add(const std::vector<TBinImpedance>& Window, long double Seconds);
    // At least MinSeconds seen.
    bool Complete() const { return FSeconds >= FMinSeconds && !FSum.empty(); }
    long double Seconds() const { return FSeconds; }
    // The time-weighted mean of each bin; empty before the first window.
    std::vector<TBinImpedance> Average() const;
    void Clear();

  private:
    bool SameBins(const std::vector<TBinImpedance>& Window) const;

    long double FMinSeconds;
    long double FSeconds = 0;
    std::vector<TBinImpedance> FSum;  // Z holds the time-weighted sum
};
