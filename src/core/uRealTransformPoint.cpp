/*
 * Splits the packed transform into the spectra of the even and the odd samples and joins them with
 * a twiddle factor, for the one point asked for.
 */
#include "uRealTransformPoint.h"

#include <cmath>
#include <numbers>

#include "uComplex.h"

TComplex RealTransformPoint(const TDataVector& Packed, std::size_t N, std::size_t k, std::int32_t ISign) {
    const std::size_t M = N / 2;
    // Both indices wrap at M, so k = M, like k = 0, reads point 0 twice.
    const TComplex Zk = CLoad(Packed, 2 * (k % M));
    const TComplex Zm = CConj(CLoad(Packed, 2 * ((M - k % M) % M)));
    const TComplex E = CScale(CAdd(Zk, Zm), 0.5L);
    const TComplex D = CScale(CSub(Zk, Zm), 0.5L);
    const TComplex O{D.Im, -D.Re};  // D / i
    const long double Angle = ISign * 2 * std::numbers::pi_v<long double> * static_cast<long double>(k) /
                              static_cast<long double>(N);
    const TComplex Twiddle{std::cos(Angle), std::sin(Angle)};
    return CAdd(E, CMul(Twiddle, O));
}
