// The discrete Fourier transform of a whole period of any length (mixed
// radix, O(N * sum of its prime factors)), for the bench's steady-state
// response. Forward: X[k] = sum x[n] e^(-2 pi i k n / N); the inverse divides
// by N.
#pragma once

#include <complex>
#include <vector>

namespace platform::sim {

using TSpectrum = std::vector<std::complex<long double>>;

void Dft(TSpectrum& Data, bool Inverse);

}  // namespace platform::sim
