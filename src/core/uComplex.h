// Complex arithmetic on TComplex, in extended precision. Every operation is a
// pure function of its arguments and allocates nothing.
#pragma once

#include <cstddef>

#include "uDataTypes.h"

// (V[I], V[I+1]): one point of Four1's interleaved output. I + 1 must be below
// V.size().
TComplex CLoad(const TDataVector& V, std::size_t I);
// Squared magnitude, no square root.
long double CSqrAbs(TComplex A);
// Both parts finite.
bool CIsFinite(TComplex A);
TComplex CAdd(TComplex A, TComplex B);
TComplex CSub(TComplex A, TComplex B);
TComplex CMul(TComplex A, TComplex B);
TComplex CScale(TComplex A, long double X);
TComplex CConj(TComplex A);
// 1/A; (0, 0) when A is zero.
TComplex CInv(TComplex A);
// A/B by Smith's scaled method (never forms |B|²); (0, 0) when A or B is zero.
TComplex CDiv(TComplex A, TComplex B);
