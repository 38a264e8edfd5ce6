#include "uFour1.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>

// The textbook radix-2 transform, kept bit for bit: every butterfly takes the
// same operands and the same twiddle from the same sine recurrence, with the
// same order of operations. What is changed is how the work meets the
// machine. The x87 unit is the bottleneck: an 80-bit load or store is
// microcoded, and the eight-register stack leaves no room to keep twiddles
// next to the data. So:
// - two stages are done per pass (radix-4 groups), the four points of a group
//   on the stack, so the data passes through memory half as often;
// - the twiddles of a run of positions are computed ahead into a small table,
//   each value kept exactly as two doubles (Hi − Lo) that load with two cheap
//   64-bit loads instead of one 80-bit load;
// - the group kernel is written by hand, using the popping forms and as few
//   stack moves as possible (the compiler's version spills twice as much);
// - within a pass the positions are the inner loop, so that consecutive groups
//   lie 32 bytes apart: groups 4096 bytes apart would make every load wait on
//   the previous group's stores (same low address bits).
// A stage count that is odd starts with a single stage, whose only twiddle
// is (1, 0). Bit reversal moves points as plain bytes.
// Elsewhere (another processor, or a long double that is not the x87
// extended type) Four1 is the textbook routine itself.
#if defined(__x86_64__) && LDBL_MANT_DIG == 64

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

// An extended value as Hi − Lo: Hi is the value rounded to double, Lo the
// exact rest with its sign flipped (so that −0 comes back as −0). The rest
// has at most 11 significant bits, so the pair is exact for every value
// between 2^-1011 and the top of the double range, and for zero: the
// twiddles and the recurrence constants, whose magnitudes lie far inside.
struct TSplit {
    double Hi, Lo;
};
TSplit Split(long double X) {
    const double hi = static_cast<double>(X);
    return {hi, static_cast<double>(static_cast<long double>(hi) - X)};
}

struct TSplitTwiddle {
    TSplit r, i;
};

// The twiddles of one position of a two-stage pass: A of the first stage, B
// and C of the second stage at the same position and mmax elements on.
struct TGroupTwiddles {
    TSplitTwiddle A, B, C;
};
static_assert(sizeof(TGroupTwiddles) == 96);

// The three recurrences of a two-stage pass, in the order the twiddle loop
// loads them.
struct TRecurrences {
    long double Ci, Cr, Bi, Br, Ai, Ar;
};
static_assert(sizeof(TRecurrences) == 96 && offsetof(TRecurrences, Ar) == 80);

// Writes the twiddles of Count (≥ 1) consecutive positions into Table and
// advances the recurrences past them, with the six recurrence values on the
// stack throughout. Constants: wpr and wpi of the first stage, then of the
// second (shared by B and C). Each step is the recurrence of TTwiddle.
void FillTwiddles(TRecurrences& R, const TSplit (&Constants)[4], TGroupTwiddles* Table, std::int64_t Count) {
    asm volatile(
        // the six recurrence values onto the stack
        "fldt 0(%[s])\n\t"
        "fldt 16(%[s])\n\t"
        "fldt 32(%[s])\n\t"
        "fldt 48(%[s])\n\t"
        "fldt 64(%[s])\n\t"
        "fldt 80(%[s])\n\t"
        // per position: store the current values split, then advance A, B and C
        "2:\n\t"
        "fld %%st(0)\n\t"
        "fstl 0(%[t])\n\t"
        "fsubrl 0(%[t])\n\t"
        "fstpl 8(%[t])\n\t"
        "fld %%st(1)\n\t"
        "fstl 16(%[t])\n\t"
        "fsubrl 16(%[t])\n\t"
        "fstpl 24(%[t])\n\t"
        "fld %%st(2)\n\t"
        "fstl 32(%[t])\n\t"
        "fsubrl 32(%[t])\n\t"
        "fstpl 40(%[t])\n\t"
        "fld %%st(3)\n\t"
        "fstl 48(%[t])\n\t"
        "fsubrl 48(%[t])\n\t"
        "fstpl 56(%[t])\n\t"
        "fld %%st(4)\n\t"
        "fstl 64(%[t])\n\t"
        "fsubrl 64(%[t])\n\t"
        "fstpl 72(%[t])\n\t"
        "fld %%st(5)\n\t"
        "fstl 80(%[t])\n\t"
        "fsubrl 80(%[t])\n\t"
        "fstpl 88(%[t])\n\t"
        "fldl 0(%[k])\n\t"
        "fsubl 8(%[k])\n\t"
        "fmul %%st(1), %%st\n\t"
        "fldl 16(%[k])\n\t"
        "fsubl 24(%[k])\n\t"
        "fmul %%st(3), %%st\n\t"
        "fsubr %%st(1), %%st\n\t"
        "fstp %%st(1)\n\t"
        "fadd %%st(1), %%st\n\t"
        "fldl 16(%[k])\n\t"
        "fsubl 24(%[k])\n\t"
        "fmul %%st(2), %%st\n\t"
        "fstp %%st(2)\n\t"
        "fldl 0(%[k])\n\t"
        "fsubl 8(%[k])\n\t"
        "fmul %%st(3), %%st\n\t"
        "fadd %%st(2), %%st\n\t"
        "fadd %%st(3), %%st\n\t"
        "fstp %%st(3)\n\t"
        "fstp %%st(1)\n\t"
        "fldl 32(%[k])\n\t"
        "fsubl 40(%[k])\n\t"
        "fmul %%st(3), %%st\n\t"
        "fldl 48(%[k])\n\t"
        "fsubl 56(%[k])\n\t"
        "fmul %%st(5), %%st\n\t"
        "fsubr %%st(1), %%st\n\t"
        "fstp %%st(1)\n\t"
        "fadd %%st(3), %%st\n\t"
        "fldl 48(%[k])\n\t"
        "fsubl 56(%[k])\n\t"
        "fmul %%st(4), %%st\n\t"
        "fstp %%st(4)\n\t"
        "fldl 32(%[k])\n\t"
        "fsubl 40(%[k])\n\t"
        "fmul %%st(5), %%st\n\t"
        "fadd %%st(4), %%st\n\t"
        "fadd %%st(5), %%st\n\t"
        "fstp %%st(5)\n\t"
        "fstp %%st(3)\n\t"
        "fldl 32(%[k])\n\t"
        "fsubl 40(%[k])\n\t"
        "fmul %%st(5), %%st\n\t"
        "fldl 48(%[k])\n\t"
        "fsubl 56(%[k])\n\t"
        "fmul %%st(7), %%st\n\t"
        "fsubr %%st(1), %%st\n\t"
        "fstp %%st(1)\n\t"
        "fadd %%st(5), %%st\n\t"
        "fldl 48(%[k])\n\t"
        "fsubl 56(%[k])\n\t"
        "fmul %%st(6), %%st\n\t"
        "fstp %%st(6)\n\t"
        "fldl 32(%[k])\n\t"
        "fsubl 40(%[k])\n\t"
        "fmul %%st(7), %%st\n\t"
        "fadd %%st(6), %%st\n\t"
        "fadd %%st(7), %%st\n\t"
        "fstp %%st(7)\n\t"
        "fstp %%st(5)\n\t"
        // next position
        "addq $96, %[t]\n\t"
        "decq %[c]\n\t"
        "jnz 2b\n\t"
        // the recurrence values back
        "fstpt 80(%[s])\n\t"
        "fstpt 64(%[s])\n\t"
        "fstpt 48(%[s])\n\t"
        "fstpt 32(%[s])\n\t"
        "fstpt 16(%[s])\n\t"
        "fstpt 0(%[s])\n\t"
        : [t] "+r"(Table), [c] "+r"(Count)
        : [s] "r"(&R), [k] "r"(Constants)
        : "cc", "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

// One radix-4 group: points a, a + mmax, a + 2·mmax, a + 3·mmax (elements),
// the first stage pairing (0, 1) and (2, 3) with twiddle A, the second (0, 2)
// with B and (1, 3) with C. Each butterfly is the textbook one:
// tempr = wr·br − wi·bi, tempi = wr·bi + wi·br, b = a − temp, a = a + temp.
// Park holds points 1 while the stack is full.
void Radix4Group(long double* a, std::int64_t mmax, const TGroupTwiddles& w, long double (&Park)[2]) {
    const std::int64_t s = mmax * static_cast<std::int64_t>(sizeof(long double));
    long double* const b = a + 3 * mmax;
    asm volatile(
        // points 0 and 1
        "fldt 0(%[a])\n\t"
        "fldt 16(%[a])\n\t"
        "fldt 0(%[a],%[s])\n\t"
        "fldt 16(%[a],%[s])\n\t"
        // first stage, points 0 and 1 (twiddle A)
        "fldl 0(%[w])\n\t"
        "fsubl 8(%[w])\n\t"
        "fld %%st(0)\n\t"
        "fmul %%st(3), %%st\n\t"
        "fxch %%st(1)\n\t"
        "fmul %%st(2), %%st\n\t"
        "fldl 16(%[w])\n\t"
        "fsubl 24(%[w])\n\t"
        "fmul %%st, %%st(3)\n\t"
        "fmulp %%st, %%st(4)\n\t"
        "faddp %%st, %%st(3)\n\t"
        "fsubp %%st, %%st(1)\n\t"
        "fld %%st(3)\n\t"
        "fadd %%st(1), %%st\n\t"
        "fxch %%st(4)\n\t"
        "fsubp %%st, %%st(1)\n\t"
        "fld %%st(2)\n\t"
        "fadd %%st(2), %%st\n\t"
        "fxch %%st(3)\n\t"
        "fsubp %%st, %%st(2)\n\t"
        "fxch %%st(1)\n\t"
        // park points 1 until the second stage
        "fstpt 16(%[t])\n\t"
        "fstpt 0(%[t])\n\t"
        // points 2 and 3
        "fldt 0(%[a],%[s],2)\n\t"
        "fldt 16(%[a],%[s],2)\n\t"
        "fldt 0(%[b])\n\t"
        "fldt 16(%[b])\n\t"
        // first stage, points 2 and 3 (twiddle A)
        "fldl 0(%[w])\n\t"
        "fsubl 8(%[w])\n\t"
        "fmul %%st(2), %%st\n\t"
        "fldl 16(%[w])\n\t"
        "fsubl 24(%[w])\n\t"
        "fmul %%st(2), %%st\n\t"
        "fsubrp %%st, %%st(1)\n\t"
        "fldl 0(%[w])\n\t"
        "fsubl 8(%[w])\n\t"
        "fmulp %%st, %%st(2)\n\t"
        "fldl 16(%[w])\n\t"
        "fsubl 24(%[w])\n\t"
        "fmulp %%st, %%st(3)\n\t"
        "fxch %%st(2)\n\t"
        "faddp %%st, %%st(1)\n\t"
        "fld %%st(3)\n\t"
        "fadd %%st(2), %%st\n\t"
        "fxch %%st(4)\n\t"
        "fsubp %%st, %%st(2)\n\t"
        "fld %%st(2)\n\t"
        "fadd %%st(1), %%st\n\t"
        "fxch %%st(3)\n\t"
        "fsubp %%st, %%st(1)\n\t"
        // second stage, points 0 and 2 (twiddle B)
        "fldl 32(%[w])\n\t"
        "fsubl 40(%[w])\n\t"
        "fmul %%st(4), %%st\n\t"
        "fldl 48(%[w])\n\t"
        "fsubl 56(%[w])\n\t"
        "fmul %%st(4), %%st\n\t"
        "fsubrp %%st, %%st(1)\n\t"
        "fldl 32(%[w])\n\t"
        "fsubl 40(%[w])\n\t"
        "fmulp %%st, %%st(4)\n\t"
        "fldl 48(%[w])\n\t"
        "fsubl 56(%[w])\n\t"
        "fmulp %%st, %%st(5)\n\t"
        "fxch %%st(4)\n\t"
        "faddp %%st, %%st(3)\n\t"
        "fld %%st(5)\n\t"
        "fadd %%st(4), %%st\n\t"
        "fxch %%st(6)\n\t"
        "fsubp %%st, %%st(4)\n\t"
        "fld %%st(4)\n\t"
        "fadd %%st(3), %%st\n\t"
        "fxch %%st(5)\n\t"
        "fsubp %%st, %%st(3)\n\t"
        // store points 0 and 2
        "fxch %%st(5)\n\t"
        "fstpt 0(%[a])\n\t"
        "fxch %%st(3)\n\t"
        "fstpt 16(%[a])\n\t"
        "fxch %%st(1)\n\t"
        "fstpt 0(%[a],%[s],2)\n\t"
        "fstpt 16(%[a],%[s],2)\n\t"
        // second stage, points 1 and 3 (twiddle C)
        "fldt 0(%[t])\n\t"
        "fldt 16(%[t])\n\t"
        "fldl 64(%[w])\n\t"
        "fsubl 72(%[w])\n\t"
        "fld %%st(0)\n\t"
        "fmul %%st(4), %%st\n\t"
        "fxch %%st(1)\n\t"
        "fmul %%st(5), %%st\n\t"
        "fldl 80(%[w])\n\t"
        "fsubl 88(%[w])\n\t"
        "fmul %%st, %%st(6)\n\t"
        "fmulp %%st, %%st(5)\n\t"
        "faddp %%st, %%st(4)\n\t"
        "fsubp %%st, %%st(4)\n\t"
        "fld %%st(1)\n\t"
        "fadd %%st(4), %%st\n\t"
        "fxch %%st(2)\n\t"
        "fsubp %%st, %%st(4)\n\t"
        "fld %%st(0)\n\t"
        "fadd %%st(3), %%st\n\t"
        "fxch %%st(1)\n\t"
        "fsubp %%st, %%st(3)\n\t"
        // store points 1 and 3
        "fxch %%st(1)\n\t"
        "fstpt 0(%[a],%[s])\n\t"
        "fstpt 16(%[a],%[s])\n\t"
        "fxch %%st(1)\n\t"
        "fstpt 0(%[b])\n\t"
        "fstpt 16(%[b])\n\t"
        :
        : [a] "r"(a), [b] "r"(b), [s] "r"(s), [w] "r"(&w), [t] "r"(Park)
        : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

// One butterfly of the points a and a + 2 with twiddle w.
void FirstStageButterfly(long double* a, const TSplitTwiddle& w) {
    const std::int64_t s = 2 * static_cast<std::int64_t>(sizeof(long double));
    asm volatile(
        "fldt 0(%[a])\n\t"
        "fldt 16(%[a])\n\t"
        "fldt 0(%[a],%[s])\n\t"
        "fldt 16(%[a],%[s])\n\t"
        "fldl 0(%[w])\n\t"
        "fsubl 8(%[w])\n\t"
        "fld %%st(0)\n\t"
        "fmul %%st(3), %%st\n\t"
        "fxch %%st(1)\n\t"
        "fmul %%st(2), %%st\n\t"
        "fldl 16(%[w])\n\t"
        "fsubl 24(%[w])\n\t"
        "fmul %%st, %%st(3)\n\t"
        "fmulp %%st, %%st(4)\n\t"
        "faddp %%st, %%st(3)\n\t"
        "fsubp %%st, %%st(1)\n\t"
        "fld %%st(3)\n\t"
        "fadd %%st(1), %%st\n\t"
        "fxch %%st(4)\n\t"
        "fsubp %%st, %%st(1)\n\t"
        "fld %%st(2)\n\t"
        "fadd %%st(2), %%st\n\t"
        "fxch %%st(3)\n\t"
        "fsubp %%st, %%st(2)\n\t"
        "fxch %%st(3)\n\t"
        "fstpt 0(%[a])\n\t"
        "fxch %%st(1)\n\t"
        "fstpt 16(%[a])\n\t"
        "fxch %%st(1)\n\t"
        "fstpt 0(%[a],%[s])\n\t"
        "fstpt 16(%[a],%[s])\n\t"
        :
        : [a] "r"(a), [s] "r"(s), [w] "r"(&w)
        : "memory", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

void FirstStage(long double* d, std::int64_t n) {
    const TSplitTwiddle w{Split(1), Split(0)};
    for (long double* a = d; a < d + n; a += 4) FirstStageButterfly(a, w);
}

// The stages with mmax and 2·mmax. The second stage's recurrence runs twice in
// step, the copy for the upper positions started half-way, so each position
// gets the very value the sequential recurrence gives it.
void Radix4Pass(long double* d, std::int64_t n, std::int64_t mmax, std::int32_t ISign) {
    const TTwiddle first(mmax, ISign);
    TTwiddle second(2 * mmax, ISign);
    TTwiddle upper = second;
    for (std::int64_t m = 0; m < mmax; m += 2) upper.Advance();
    TRecurrences recurrences{upper.wi, upper.wr, second.wi, second.wr, first.wi, first.wr};
    const TSplit constants[4] = {Split(first.wpr), Split(first.wpi), Split(second.wpr), Split(second.wpi)};

    constexpr std::int64_t Run = 32;  // positions per twiddle table (3 KB)
    TGroupTwiddles table[Run];
    long double park[2];
    for (std::int64_t m0 = 0; m0 < mmax; m0 += 2 * Run) {
        const std::int64_t count = std::min(Run, (mmax - m0) / 2);
        FillTwiddles(recurrences, constants, table, count);
        for (long double* group = d + m0; group < d + n; group += 4 * mmax)
            for (std::int64_t p = 0; p < count; ++p) Radix4Group(group + 2 * p, mmax, table[p], park);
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
    std::int64_t mmax = 2;
    const int stages = std::countr_zero(static_cast<std::uint64_t>(NN));
    if (stages % 2 == 1) {
        FirstStage(d, n);
        mmax = 4;
    }
    for (; mmax < n; mmax *= 4) Radix4Pass(d, n, mmax, ISign);
}

#else

void Four1(TDataVector& Data, std::int32_t NN, std::int32_t ISign) { Four1Textbook(Data, NN, ISign); }

#endif
