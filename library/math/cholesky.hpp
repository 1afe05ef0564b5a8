// Cholesky factorisation A = L L^T of a symmetric positive definite 8-byte
// matrix, and the triangular solves that use it.  Plain column-oriented
// loops (each column's updates run down contiguous storage); unlike
// `inverse`, no promise about the bits beyond those of this code itself.
#pragma once

#include <cstdint>

namespace zan::math {

// Factors the n x n column-major matrix a in place: its lower triangle
// becomes L; the strict upper triangle is not touched.  False when a pivot
// is not positive (a is not positive definite to working precision); a is
// then partly overwritten.
bool cholesky(double* a, std::int64_t n);

// b = L^-1 b for the factor l of cholesky (b of length n).
void cholesky_forward(const double* l, std::int64_t n, double* b);

// b = L^-T b.
void cholesky_backward(const double* l, std::int64_t n, double* b);

// b = (L L^T)^-1 b: the solution of a x = b for the factored a.
void cholesky_solve(const double* l, std::int64_t n, double* b);

}  // namespace zan::math
