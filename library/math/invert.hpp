// Inversion of a general square matrix by Crout factorisation with scaled
// partial pivoting, for callers that need a singularity test (the plain
// elimination of the Fourier tool is `inverse`).
#pragma once

namespace zan::math {

// Factorises the leading n x n block of a (leading dimension nd) in place.
// work (n values) receives the pivot row of each step; ierr is 0 on success
// and 1 when a row is (numerically) zero or a pivot too small, in which case
// a is partly factorised and must not be used.  Needs `initmath`.
void unsymd(double* a, int nd, int n, double* work, int& ierr);

// Replaces the m columns of b (leading dimension nd) by the solutions of
// a x = b, with a and work as `unsymd` left them.
void unsyms(const double* a, int nd, int n, double* b, int m, const double* work);

// ainv's leading n x n block = a^-1; a's block is overwritten by its factors.
// A singular matrix is an internal error.  Work storage is sized to n.
void invert(double* a, double* ainv, int nd, int n);

}  // namespace zan::math
