/*
 * Plain arithmetic on complex values passed and returned by value. CInv and CDiv scale by the
 * divisor's larger part, so they avoid the overflow or underflow of its squared magnitude; CMul
 * and CSqrAbs form their products directly.
 */
#include "uComplex.h"

#include <cmath>

TComplex CLoad(const TDataVector& V, std::size_t I) { return {V[I], V[I + 1]}; }

long double CSqrAbs(TComplex A) { return A.Re * A.Re + A.Im * A.Im; }

TComplex CAdd(TComplex A, TComplex B) { return {A.Re + B.Re, A.Im + B.Im}; }

TComplex CSub(TComplex A, TComplex B) { return {A.Re - B.Re, A.Im - B.Im}; }

TComplex CMul(TComplex A, TComplex B) { return {A.Re * B.Re - A.Im * B.Im, A.Re * B.Im + A.Im * B.Re}; }

TComplex CScale(TComplex A, long double X) { return {A.Re * X, A.Im * X}; }

TComplex CConj(TComplex A) { return {A.Re, -A.Im}; }

TComplex CInv(TComplex A) {
    if (A.Re == 0 && A.Im == 0) return {};
    // Dividing by the larger part keeps r within -1 to 1.
    if (std::fabs(A.Re) >= std::fabs(A.Im)) {
        const long double r = A.Im / A.Re;
        const long double d = r * A.Im + A.Re;
        return {1 / d, -r / d};
    }
    // For 3 + 4i, r = 0.75 and d = 6.25, giving 0.12 - 0.16i.
    const long double r = A.Re / A.Im;
    const long double d = r * A.Re + A.Im;
    return {r / d, -1 / d};
}

TComplex CDiv(TComplex A, TComplex B) {
    // A zero A returns zero before B is examined further, even if B is not finite.
    if ((A.Re == 0 && A.Im == 0) || (B.Re == 0 && B.Im == 0)) return {};
    if (std::fabs(B.Re) >= std::fabs(B.Im)) {
        const long double r = B.Im / B.Re;
        const long double d = r * B.Im + B.Re;
        return {(A.Im * r + A.Re) / d, (A.Im - A.Re * r) / d};
    }
    // (1 + 2i) / (3 + 4i) has r = 0.75 and d = 6.25, giving 0.44 + 0.08i.
    const long double r = B.Re / B.Im;
    const long double d = r * B.Re + B.Im;
    return {(A.Re * r + A.Im) / d, (A.Im * r - A.Re) / d};
}

bool CIsFinite(TComplex A) { return std::isfinite(A.Re) && std::isfinite(A.Im); }
