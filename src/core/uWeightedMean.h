// A weighted mean of complex values with its scatter: the mean of the blocks
// of one averaging window and the variance of that mean.
#pragma once

#include <cstdint>

#include "uDataTypes.h"

class TWeightedComplexMean {
  public:
    // Adds X with weight W; a weight that is not finite and > 0, or an X that
    // is not finite, is ignored.
    void Add(TComplex X, long double W);
    void Clear() { *this = {}; }

    bool Empty() const { return FCount == 0; }
    std::int64_t Count() const { return FCount; }
    long double Weight() const { return FSumW; }
    TComplex Mean() const;
    // The variance of the mean (|X − mean|², both parts together) from the
    // scatter of the values, with the effective number of values of unequal
    // weights; 0 with fewer than two values.
    long double VarianceOfMean() const;
    // The effective number of values of unequal weights, (ΣW)²/ΣW²; 0 when
    // empty.
    long double EffectiveCount() const;

  private:
    TComplex FSum;
    long double FSumW = 0;
    long double FSumW2 = 0;
    long double FSumWAbs2 = 0;
    std::int64_t FCount = 0;
};
