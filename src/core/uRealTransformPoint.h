// The spectrum of a real signal read from the transform of its packed form.
//
// A block of N real samples x is transformed as N/2 complex points
// z_j = x_2j + i·x_2j+1 (Four1 with NN = N/2). Point k of the true N-point
// spectrum X_k = Σ x_n·exp(s·2πi·n·k/N) is then
//   X_k = E_k + exp(s·2πi·k/N)·O_k,  E_k = (Z_k + conj Z_(N/2−k))/2,
//   O_k = (Z_k − conj Z_(N/2−k))/(2i),
// for k = 0 … N/2 (Z_(N/2) is Z_0). Reading only the points needed costs no
// second transform.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uDataTypes.h"

// Packed holds the transform of N/2 complex points as Four1 left it, made with
// the sign ISign (+1 or −1); k lies in 0 … N/2.
TComplex RealTransformPoint(const TDataVector& Packed, std::size_t N, std::size_t k, std::int32_t ISign);
