/*
 * Solves and inverts small dense matrices by row elimination. Both functions take SingularLimit
 * once from the untouched matrix, then at each column let PivotRow choose the row to swap up, and
 * give up when that pivot does not exceed the limit. DenseSolve works on its own copies and leaves
 * x as it was on failure; DenseInverse has by then already overwritten Inverse.
 */
#include "uDenseSolve.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

// A pivot at or below this is singular to working precision.
long double SingularLimit(const TDenseMatrix& A) {
    long double Scale = 0;
    for (const auto& Row : A)
        for (const long double v : Row) Scale = std::fmax(Scale, std::fabs(v));
    // A 3 by 3 matrix whose largest entry is 10 gets a limit of 30 epsilon; a zero matrix gets 0,
    // which its zero pivots still fail to exceed.
    return Scale * static_cast<long double>(A.size()) * std::numeric_limits<long double>::epsilon();
}

// The row at or below c with the largest value in column c.
std::size_t PivotRow(const TDenseMatrix& A, std::size_t c) {
    std::size_t Pivot = c;
    for (std::size_t r = c + 1; r < A.size(); ++r)
        if (std::fabs(A[r][c]) > std::fabs(A[Pivot][c])) Pivot = r;
    return Pivot;
}

}  // namespace

bool DenseSolve(TDenseMatrix A, std::vector<long double> b, std::vector<long double>& x) {
    const std::size_t n = b.size();
    const long double Tiny = SingularLimit(A);
    for (std::size_t c = 0; c < n; ++c) {
        const std::size_t Pivot = PivotRow(A, c);
        // Written as "not greater" so that a NaN pivot is refused too.
        if (!(std::fabs(A[Pivot][c]) > Tiny)) return false;
        std::swap(A[c], A[Pivot]);
        std::swap(b[c], b[Pivot]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const long double f = A[r][c] / A[c][c];
            for (std::size_t k = c; k < n; ++k) A[r][k] -= f * A[c][k];
            b[r] -= f * b[c];
        }
    }
    x.assign(n, 0);
    // From the last row upwards, each row has one unknown left once those below it are known.
    for (std::size_t c = n; c-- > 0;) {
        long double Sum = b[c];
        for (std::size_t k = c + 1; k < n; ++k) Sum -= A[c][k] * x[k];
        x[c] = Sum / A[c][c];
    }
    return true;
}

bool DenseInverse(const TDenseMatrix& A, TDenseMatrix& Inverse) {
    // Gauss-Jordan on A beside the identity, pivoting as DenseSolve does:
    // one elimination for all the columns.
    const std::size_t n = A.size();
    TDenseMatrix Work = A;
    Inverse.assign(n, std::vector<long double>(n, 0));
    for (std::size_t r = 0; r < n; ++r) Inverse[r][r] = 1;
    const long double Tiny = SingularLimit(A);
    for (std::size_t c = 0; c < n; ++c) {
        const std::size_t Pivot = PivotRow(Work, c);
        if (!(std::fabs(Work[Pivot][c]) > Tiny)) return false;
        std::swap(Work[c], Work[Pivot]);
        std::swap(Inverse[c], Inverse[Pivot]);
        const long double Diagonal = Work[c][c];
        for (std::size_t k = 0; k < n; ++k) {
            Work[c][k] /= Diagonal;
            Inverse[c][k] /= Diagonal;
        }
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c || Work[r][c] == 0) continue;
            const long double f = Work[r][c];
            // Columns left of c are already zero in row c of Work but need not be in Inverse, so
            // the second loop starts at 0.
            for (std::size_t k = c; k < n; ++k) Work[r][k] -= f * Work[c][k];
            for (std::size_t k = 0; k < n; ++k) Inverse[r][k] -= f * Inverse[c][k];
        }
    }
    return true;
}
