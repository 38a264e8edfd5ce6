// Random test signals for the transform tests.
#pragma once

#include <cstddef>
#include <random>

#include "uDataTypes.h"

// Count samples uniform in −1 … 1, the same for the same seed.
inline TDataVector RandomSamples(std::size_t Count, unsigned Seed) {
    std::mt19937_64 Random(Seed);
    std::uniform_real_distribution<long double> Uniform(-1, 1);
    TDataVector X(Count);
    for (auto& x : X) x = Uniform(Random);
    return X;
}
