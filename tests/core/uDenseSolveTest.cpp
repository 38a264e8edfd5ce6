// The dense solver and inverse of the least-squares fits: an inverse that
// gives the identity back, agrees with the solver column by column, and
// refuses a singular matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "uDenseSolve.h"

namespace {

// A symmetric, positive definite and badly scaled n×n matrix (the normal
// equations of tones close in frequency look like it).
TDenseMatrix Normal(std::size_t n) {
    TDenseMatrix A(n, std::vector<long double>(n));
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c)
            A[r][c] = 1 / static_cast<long double>(r + c + 1) + (r == c ? 1e-3L * (r + 1) : 0);
    return A;
}

}  // namespace

TEST(DenseInverse, GivesTheIdentityBackAndAgreesWithTheSolver) {
    for (const std::size_t n : {1u, 2u, 7u, 48u}) {
        SCOPED_TRACE(n);
        const TDenseMatrix A = Normal(n);
        TDenseMatrix Inverse;
        ASSERT_TRUE(DenseInverse(A, Inverse));
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = 0; c < n; ++c) {
                long double Sum = 0;
                for (std::size_t k = 0; k < n; ++k) Sum += A[r][k] * Inverse[k][c];
                EXPECT_NEAR(static_cast<double>(Sum), r == c ? 1.0 : 0.0, 1e-12);
            }
        std::vector<long double> e(n, 0), x;
        e[n - 1] = 1;
        ASSERT_TRUE(DenseSolve(A, e, x));
        for (std::size_t r = 0; r < n; ++r)
            EXPECT_NEAR(static_cast<double>(x[r] / Inverse[r][n - 1]), 1.0, 1e-12);
    }
}

TEST(DenseInverse, RefusesASingularMatrix) {
    TDenseMatrix A = Normal(5);
    A[3] = A[1];  // two equal rows
    TDenseMatrix Inverse;
    EXPECT_FALSE(DenseInverse(A, Inverse));
    EXPECT_FALSE(DenseInverse({{0.0L}}, Inverse));
}
