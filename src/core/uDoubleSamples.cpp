#include "uDoubleSamples.h"

#include <cfloat>

#if defined(__x86_64__) && LDBL_MANT_DIG == 64
#include <emmintrin.h>

// The x87 value in memory: a 64-bit significand with its integer bit 63
// explicit, then 16 bits of sign and biased exponent (bias 16383), then six
// bytes of padding whose contents are undefined. A normal value whose double
// is normal (unbiased exponent −1022 … 1023) becomes: the sign, the exponent
// rebiased to 1023, and the significand's lower 63 bits rounded to 52 by
// adding 2^10 − 1 plus the lowest kept bit and shifting (round to nearest,
// ties to even; a carry out of the 52 bits raises the exponent, up to the
// infinity that the cast gives too).
void ToDoubleSamples(const long double* In, double* Out, std::size_t Count) {
    const __m128i Fraction = _mm_set1_epi64x(0x7FFF'FFFF'FFFF'FFFFll);
    const __m128i Exponent = _mm_set1_epi64x(0x7FFF);
    const __m128i Sign = _mm_set1_epi64x(0x8000);
    const __m128i One = _mm_set1_epi64x(1);
    const __m128i BelowHalf = _mm_set1_epi64x(0x3FF);
    const __m128i Rebias = _mm_set1_epi64x(16383 - 1023);
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Top = _mm_set1_epi64x(2047);
    std::size_t n = 0;
    for (; n + 2 <= Count; n += 2) {
        const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + n));
        const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + n + 1));
        const __m128i Significand = _mm_unpacklo_epi64(A, B);
        const __m128i SignExponent = _mm_unpackhi_epi64(A, B);
        const __m128i Biased = _mm_sub_epi64(_mm_and_si128(SignExponent, Exponent), Rebias);
        const __m128i Low = _mm_and_si128(Significand, Fraction);
        const __m128i Even = _mm_and_si128(_mm_srli_epi64(Low, 11), One);
        const __m128i Rounded = _mm_srli_epi64(_mm_add_epi64(_mm_add_epi64(Low, BelowHalf), Even), 11);
        const __m128i Bits = _mm_or_si128(_mm_add_epi64(_mm_slli_epi64(Biased, 52), Rounded),
                                          _mm_slli_epi64(_mm_and_si128(SignExponent, Sign), 48));
        // Both normal (integer bit set) and in the double's normal range
        // (rebiased exponent 1 … 2046; its low 32 bits hold it with its sign).
        const int Normal = _mm_movemask_pd(_mm_castsi128_pd(Significand));
        const int InRange = _mm_movemask_ps(
            _mm_castsi128_ps(_mm_and_si128(_mm_cmpgt_epi32(Biased, Zero), _mm_cmpgt_epi32(Top, Biased))));
        if (Normal == 3 && (InRange & 5) == 5) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + n), Bits);
        } else {
            Out[n] = static_cast<double>(In[n]);
            Out[n + 1] = static_cast<double>(In[n + 1]);
        }
    }
    for (; n < Count; ++n) Out[n] = static_cast<double>(In[n]);
}

#else

void ToDoubleSamples(const long double* In, double* Out, std::size_t Count) {
    for (std::size_t n = 0; n < Count; ++n) Out[n] = static_cast<double>(In[n]);
}

#endif
