/*
 * Keeps running sums from which mean, scatter and effective count are worked out on demand, so no
 * values are stored.
 */
#include "uWeightedMean.h"

#include <algorithm>
#include <cmath>

#include "uComplex.h"

void TWeightedComplexMean::Add(TComplex X, long double W) {
    // One NaN or infinity would spoil the sums until Clear.
    if (!std::isfinite(W) || !(W > 0) || !CIsFinite(X)) return;
    FSum = CAdd(FSum, CScale(X, W));
    FSumW += W;
    FSumW2 += W * W;
    FSumWAbs2 += W * CSqrAbs(X);
    ++FCount;
}

TComplex TWeightedComplexMean::Mean() const { return FSumW > 0 ? CScale(FSum, 1 / FSumW) : TComplex{}; }

long double TWeightedComplexMean::VarianceOfMean() const {
    if (FCount < 2) return 0;
    const TComplex M = Mean();
    // Weighted population variance, then the unbiased variance of the mean
    // for the effective count n = (ΣW)²/ΣW².
    const long double Spread = std::max(0.0L, FSumWAbs2 / FSumW - CSqrAbs(M));
    // Weights 1 and 3 count as 16/10 = 1.6 values.
    const long double N = EffectiveCount();
    if (!(N > 1)) return 0;
    // Values 1 and 3 of equal weight have spread 1 and N = 2, so the variance is 1.
    return Spread / (N - 1);
}

long double TWeightedComplexMean::EffectiveCount() const { return FSumW2 > 0 ? FSumW * FSumW / FSumW2 : 0; }
