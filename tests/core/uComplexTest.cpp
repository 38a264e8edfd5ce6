/*
 * Checks the complex helpers on long double values, mostly for exact equality. ExpectComplexEq
 * compares both parts without tolerance, so its cases use operands whose results are exact in
 * binary. Results that must round are bounded separately.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "uComplex.h"

namespace {

struct TBinaryCase {
    const char* Name;
    TComplex A, B, Expected;
};

void ExpectComplexEq(TComplex Actual, TComplex Expected) {
    EXPECT_EQ(Actual.Re, Expected.Re);
    EXPECT_EQ(Actual.Im, Expected.Im);
}

TEST(Complex, DivisionCasesIncludingZeroOperandsAndBothBranches) {
    // A zero divisor gives zero, not infinity or NaN. The tie has equal parts in B: (3+4i)/(1+i) =
    // (3+4i)(1-i)/2 = 3.5+0.5i.
    const TBinaryCase cases[] = {
        {"zero divisor", {1, 1}, {0, 0}, {0, 0}},
        {"zero dividend", {0, 0}, {3, -7}, {0, 0}},
        {"both zero", {0, 0}, {0, 0}, {0, 0}},
        {"branch 2", {1, 0}, {0, 2}, {0, -0.5L}},
        {"tie takes branch 1", {3, 4}, {1, 1}, {3.5L, 0.5L}},
        {"branch 1", {6, 3}, {2, 1}, {3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectComplexEq(CDiv(c.A, c.B), c.Expected);
    }
}

TEST(Complex, DivisionByAHugeValueDoesNotOverflow) {
    // |B|² would overflow even the extended range.
    const TComplex q = CDiv({1, 0}, {1e3000L, 1e3000L});
    // The quotient is compared as a ratio, because an absolute bound of 1e-18 would also accept a
    // result that had collapsed to zero.
    EXPECT_LT(std::fabs(q.Re / 0.5e-3000L - 1), 1e-18L);
    EXPECT_LT(std::fabs(q.Im / -0.5e-3000L - 1), 1e-18L);
}

TEST(Complex, Reciprocal) {
    ExpectComplexEq(CInv({0, 0}), {0, 0});
    ExpectComplexEq(CInv({0, 2}), {0, -0.5L});
    ExpectComplexEq(CInv({4, 0}), {0.25L, 0});
    const TComplex r = CInv({3, 4});  // (3 − 4i)/25
    EXPECT_LT(std::fabs(r.Re - 0.12L), 1e-19L);
    EXPECT_LT(std::fabs(r.Im + 0.16L), 1e-19L);
}

TEST(Complex, ElementaryOperations) {
    const TComplex a{1.5L, -2}, b{0.25L, 4};
    ExpectComplexEq(CAdd(a, b), {1.75L, 2});
    ExpectComplexEq(CSub(a, b), {1.25L, -6});
    ExpectComplexEq(CScale(a, -2), {-3, 4});
    ExpectComplexEq(CConj(a), {1.5L, 2});
    EXPECT_EQ(CSqrAbs({3, -4}), 25);
}

TEST(Complex, LoadReadsTwoConsecutiveElementsInExtendedPrecision) {
    // 1 + 2^-60 needs 61 significant bits, so a detour through a 53-bit double would turn it into
    // 1.
    const TDataVector v{1, 2, 1 + 0x1p-60L, -4};
    ExpectComplexEq(CLoad(v, 2), {1 + 0x1p-60L, -4});
    // The index counts elements, not pairs: 1 takes elements 1 and 2.
    ExpectComplexEq(CLoad(v, 1), {2, 1 + 0x1p-60L});
}

}  // namespace
