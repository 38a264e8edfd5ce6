#include "uFour1.h"

#include <cmath>
#include <cstring>
#include <numbers>

// The textbook radix-2 transform, kept bit for bit: every butterfly takes the
// same operands and the same twiddle from the same sine recurrence, with the
// same order of operations. What is changed is how often the data passes
// through memory. An extended value costs a slow 80-bit load or store each
// time (about 3 and 4 cycles here, against about 1 cycle for an add or a
// multiply), so while several points per half block remain, two stages are
// done per pass with the four points of each group held in registers. The
// last stages, with few butterflies per twiddle, run one at a time, where the
// twiddle stays in registers. Bit reversal moves points as plain bytes.

namespace {

void SwapPoints(long double* A, long double* B) {
    unsigned char t[2 * sizeof(long double)];
    std::memcpy(t, A, sizeof t);
    std::memcpy(A, B, sizeof t);
    std::memcpy(B, t, sizeof t);
}

// The twiddle of the stage with mmax elements per half block: (1, 0) at the
// first position, then one step of the recurrence per position.
struct TTwiddle {
    long double wpr, wpi;
    long double wr = 1, wi = 0;

    TTwiddle(std::int64_t mmax, std::int32_t ISign) {
        const long double theta =
            2 * std::numbers::pi_v<long double> / static_cast<long double>(ISign * mmax);
        const long double wtemp = std::sin(0.5L * theta);
        wpr = -2.0L * wtemp * wtemp;
        wpi = std::sin(theta);
    }
    void Advance() {
        const long double wtemp = wr;
        wr = wr * wpr - wi * wpi + wr;
        wi = wi * wpr + wtemp * wpi + wi;
    }
};

// The twiddle of every stage's first position, as constants: multiplying by
// them still rounds exactly as by the stored values, but needs no loads.
struct TFirstTwiddle {
    static constexpr long double wr = 1, wi = 0;
};

// d[i] and d[jj] of the textbook routine, held in registers.
template <class W>
inline void Butterfly(const W& w, long double& ar, long double& ai, long double& br, long double& bi) {
    const long double tempr = w.wr * br - w.wi * bi;
    const long double tempi = w.wr * bi + w.wi * br;
    br = ar - tempr;
    bi = ai - tempi;
    ar = ar + tempr;
    ai = ai + tempi;
}

// The groups of one position of a two-stage pass. Points p0..p3 lie mmax
// elements apart: the first stage pairs (p0, p1) and (p2, p3) with its twiddle
// wA, the second pairs (p0, p2) at the same position (wB) and (p1, p3) at the
// position mmax elements further on (wC).
template <class WA, class WB>
inline void Radix4Groups(long double* a, const long double* end, std::int64_t mmax, const WA& wA,
                         const WB& wB, const TTwiddle& wC) {
    for (; a < end; a += 4 * mmax) {
        // Twiddles are read afresh for each group: kept across groups they would
        // be spilled, which costs a store as well as the load.
        asm volatile("" ::: "memory");
        long double* const p1 = a + mmax;
        long double* const p2 = p1 + mmax;
        long double* const p3 = p2 + mmax;
        long double r0 = a[0], i0 = a[1], r1 = p1[0], i1 = p1[1];
        Butterfly(wA, r0, i0, r1, i1);
        long double r2 = p2[0], i2 = p2[1], r3 = p3[0], i3 = p3[1];
        Butterfly(wA, r2, i2, r3, i3);
        Butterfly(wB, r0, i0, r2, i2);
        a[0] = r0, a[1] = i0, p2[0] = r2, p2[1] = i2;
        Butterfly(wC, r1, i1, r3, i3);
        p1[0] = r1, p1[1] = i1, p3[0] = r3, p3[1] = i3;
    }
}

// The stages with mmax and 2·mmax in one pass. The second stage's recurrence
// runs twice in step, the copy for the upper positions started half-way, so
// each position gets the very value the sequential recurrence gives it.
void Radix4Pass(long double* d, std::int64_t n, std::int64_t mmax, std::int32_t ISign) {
    TTwiddle wA(mmax, ISign), wB(2 * mmax, ISign), wC(2 * mmax, ISign);
    for (std::int64_t m = 0; m < mmax; m += 2) wC.Advance();
    Radix4Groups(d, d + n, mmax, TFirstTwiddle{}, TFirstTwiddle{}, wC);
    for (std::int64_t m = 2; m < mmax; m += 2) {
        wA.Advance();
        wB.Advance();
        wC.Advance();
        Radix4Groups(d + m, d + n, mmax, wA, wB, wC);
    }
}

void Radix2Stage(long double* d, std::int64_t n, std::int64_t mmax, std::int32_t ISign) {
    TTwiddle w(mmax, ISign);
    for (std::int64_t m = 0; m < mmax; m += 2) {
        for (long double* a = d + m; a < d + n; a += 2 * mmax) {
            long double* const b = a + mmax;
            long double ar = a[0], ai = a[1], br = b[0], bi = b[1];
            Butterfly(w, ar, ai, br, bi);
            a[0] = ar, a[1] = ai, b[0] = br, b[1] = bi;
        }
        w.Advance();
    }
}

}  // namespace

void Four1(TDataVector& Data, std::int32_t NN, std::int32_t ISign) {
    if (NN <= 0) return;
    long double* const d = Data.data();  // d[k] is element k + 1 of the 1-based routine
    const std::int64_t n = 2 * static_cast<std::int64_t>(NN);
    std::int64_t j = 1;
    for (std::int64_t i = 1; i < n; i += 2) {
        if (j > i) SwapPoints(d + j - 1, d + i - 1);
        std::int64_t m = n / 2;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    // Two-stage passes while each twiddle serves at least four groups.
    std::int64_t mmax = 2;
    for (; 8 * mmax < n; mmax *= 4) Radix4Pass(d, n, mmax, ISign);
    for (; mmax < n; mmax *= 2) Radix2Stage(d, n, mmax, ISign);
}
