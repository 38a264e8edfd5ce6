// The value types every subsystem passes around.
#pragma once

#include <vector>

// Samples of one channel of one block, in full-scale units (-1 .. +1).
using TDataVector = std::vector<long double>;
// One vector per channel; index 0 is the left channel. All vectors have the
// same length.
using TDataMatrix = std::vector<TDataVector>;

struct TComplex {
    long double Re = 0;
    long double Im = 0;
};
