#include "uDoubleSamples.h"

#include <cfloat>

namespace {

void CastSamples(const long double* In, double* Out, std::size_t Count) {
    for (std::size_t n = 0; n < Count; ++n) Out[n] = static_cast<double>(In[n]);
}

}  // namespace

#if defined(__x86_64__) && LDBL_MANT_DIG == 64
#include <immintrin.h>

namespace {

// The x87 value in memory: a 64-bit significand with its integer bit 63
// explicit, then 16 bits of sign and biased exponent (bias 16383), then six
// bytes of padding whose contents are undefined. A normal value whose double
// is normal (unbiased exponent −1022 … 1023) becomes: the sign, the exponent
// rebiased to 1023, and the significand's lower 63 bits rounded to 52 by
// adding 2^10 − 1 plus the lowest kept bit and shifting (round to nearest,
// ties to even; a carry out of the 52 bits raises the exponent, up to the
// infinity that the cast gives too). Four values at a time.
__attribute__((target("avx2"))) void ConvertBits(const long double* In, double* Out, std::size_t Count) {
    const __m256i Fraction = _mm256_set1_epi64x(0x7FFF'FFFF'FFFF'FFFFll);
    const __m256i Exponent = _mm256_set1_epi64x(0x7FFF);
    const __m256i Sign = _mm256_set1_epi64x(0x8000);
    const __m256i One = _mm256_set1_epi64x(1);
    const __m256i BelowHalf = _mm256_set1_epi64x(0x3FF);
    const __m256i Rebias = _mm256_set1_epi64x(16383 - 1023);
    const __m256i Zero = _mm256_setzero_si256();
    const __m256i Top = _mm256_set1_epi64x(2047);
    std::size_t n = 0;
    for (; n + 4 <= Count; n += 4) {
        // Values 0, 1 and 2, 3; unpacked by 128-bit lane into the order 0, 2, 1, 3.
        const __m256i A = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(In + n));
        const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(In + n + 2));
        const __m256i Significand = _mm256_unpacklo_epi64(A, B);
        const __m256i SignExponent = _mm256_unpackhi_epi64(A, B);
        const __m256i Biased = _mm256_sub_epi64(_mm256_and_si256(SignExponent, Exponent), Rebias);
        const __m256i Low = _mm256_and_si256(Significand, Fraction);
        const __m256i Even = _mm256_and_si256(_mm256_srli_epi64(Low, 11), One);
        const __m256i Rounded =
            _mm256_srli_epi64(_mm256_add_epi64(_mm256_add_epi64(Low, BelowHalf), Even), 11);
        const __m256i Bits = _mm256_or_si256(_mm256_add_epi64(_mm256_slli_epi64(Biased, 52), Rounded),
                                             _mm256_slli_epi64(_mm256_and_si256(SignExponent, Sign), 48));
        // Each value normal (integer bit set) and in the double's normal
        // range (rebiased exponent 1 … 2046), or a zero (exponent and
        // significand 0), which keeps only its sign.
        const __m256i InRange =
            _mm256_and_si256(_mm256_cmpgt_epi64(Biased, Zero), _mm256_cmpgt_epi64(Top, Biased));
        const __m256i IsZero =
            _mm256_cmpeq_epi64(_mm256_or_si256(Significand, _mm256_and_si256(SignExponent, Exponent)), Zero);
        const __m256i Usable = _mm256_or_si256(_mm256_and_si256(Significand, InRange), IsZero);
        if (_mm256_movemask_pd(_mm256_castsi256_pd(Usable)) == 0xF) {
            const __m256i Result = _mm256_blendv_epi8(Bits, _mm256_andnot_si256(Fraction, Bits), IsZero);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + n), _mm256_permute4x64_epi64(Result, 0xD8));
        } else {
            CastSamples(In + n, Out + n, 4);
        }
    }
    CastSamples(In + n, Out + n, Count - n);
}

}  // namespace

void ToDoubleSamples(const long double* In, double* Out, std::size_t Count) {
    static const bool Avx2 = __builtin_cpu_supports("avx2");
    if (Avx2)
        ConvertBits(In, Out, Count);
    else
        CastSamples(In, Out, Count);
}

#else

void ToDoubleSamples(const long double* In, double* Out, std::size_t Count) { CastSamples(In, Out, Count); }

#endif
