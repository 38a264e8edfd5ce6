// Small dense symmetric systems, for least-squares normal equations.
#pragma once

#include <vector>

// Row-major n×n matrix.
using TDenseMatrix = std::vector<std::vector<long double>>;

// Solves A·x = b by Gaussian elimination with partial pivoting; false when A
// is singular to working precision.
bool DenseSolve(TDenseMatrix A, std::vector<long double> b, std::vector<long double>& x);
// The inverse of A; false when A is singular.
bool DenseInverse(const TDenseMatrix& A, TDenseMatrix& Inverse);
