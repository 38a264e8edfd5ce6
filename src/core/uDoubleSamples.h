// Samples from extended precision to double, as the transforms in double
// take them: every value rounded exactly as static_cast<double> rounds it
// (to nearest, ties to even), bit for bit.
//
// Why not the cast itself: on x86-64 long double is the x87 80-bit type, and
// every cast loads it through the x87 unit (some 2.7 cycles a value), which
// made the conversion cost more than the transform of the block. On a
// processor with AVX2 the common values (zeros, and normal ones whose double
// is normal) are converted four at a time with integer operations on their
// bits (some 0.4 ns a value); a group with any other value (a subnormal
// result, an infinity, a NaN, one of the x87's unnormal encodings) goes
// through the cast, as does everything on other processors.
#pragma once

#include <cstddef>

// Out[n] = static_cast<double>(In[n]) for n < Count; the two may not overlap.
// Assumes the rounding mode is round-to-nearest (the program never changes it).
void ToDoubleSamples(const long double* In, double* Out, std::size_t Count);
