// Singular value decomposition A = U diag(w) V^T of a general real matrix
// (Golub-Reinsch: Householder bidiagonalisation, then implicitly shifted QR
// on the bidiagonal form), in 8-byte floats.  Column-major storage with
// indices from 1; the least-squares fit uses it for its pseudo-inverse.
#pragma once

namespace zan::math {

// sqrt(a^2 + b^2) by an iteration that never squares the larger value, so
// neither overflow nor underflow destroys the result.  A NaN argument gives
// NaN and an infinite one (with no NaN) +infinity, where the bare iteration
// would never end.
double pythag(double a, double b);

// a (m x n, leading dimension nm) is copied into u first, so u may be the
// same storage as a; otherwise a is left alone.  w receives the n singular
// values, non-negative but not sorted; U (m x n) when matu is 1, V (n x n)
// when matv is 1 (any other value: u is only work storage, v is untouched).
// rv1 is work storage of n.  ierr is 0, or k when value k (they are found
// from n down to 1) has not converged in 30 sweeps: then only w(k+1..n) and
// their vectors are final.  Superdiagonal entries below eps8 times the norm
// are flushed to 0 before each splitting test, so tiny residues left by the
// sweeps cannot hold convergence back; `initmath` should have been called
// (without it nothing is flushed).
void svd(int nm, int m, int n, const double* a, double* w, int matu, double* u, int matv, double* v,
         int& ierr, double* rv1);

}  // namespace zan::math
