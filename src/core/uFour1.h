// In-place radix-2 complex FFT with the conventions of the classic four1.
#pragma once

#include <cstdint>

#include "uDataTypes.h"

// Data holds NN complex points interleaved (real part first); only its first
// 2·NN elements are used. NN must be a power of two; NN ≤ 0 does nothing.
// Point k becomes Σ_j x_j·exp(ISign·2πi·j·k/NN), ISign = +1 or −1, unscaled.
// Allocates nothing; the twiddles come from the sine recurrence, two sines
// per stage.
void Four1(TDataVector& Data, std::int32_t NN, std::int32_t ISign);

// The same transform written exactly as the textbook routine: the portable
// form, and the reference the fast x86-64 Four1 is held to bit for bit.
void Four1Textbook(TDataVector& Data, std::int32_t NN, std::int32_t ISign);
