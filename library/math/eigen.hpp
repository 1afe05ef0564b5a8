// Eigenvalues and eigenvectors of a real symmetric matrix in 4-byte floats:
// Householder reduction to tridiagonal form, then QL with implicit shifts.
// Column-major storage with indices from 1.  All three need `initmath`
// (their tolerances come from the machine-constant table).
#pragma once

namespace zan::math {

// z (nm x n) in: the symmetric matrix, of which only the lower triangle is
// read; out: the orthogonal transformation to tridiagonal form.  d receives
// the diagonal, e(2..n) the subdiagonal and e(1) = 0.  Sums of products are
// accumulated in 8-byte floats and rounded where they are stored or enter
// further 4-byte arithmetic, which keeps the transformation orthogonal to
// 4-byte precision for larger n.
void tred2(int n, int nm, float* z, float* d, float* e);

// Eigenvalues of the tridiagonal form (d, e as `tred2` leaves them) into d,
// and, when z came from `tred2`, the eigenvectors of the original matrix in
// the columns of z.  They come out in increasing absolute value (equal
// magnitudes in the order found), since callers want the smallest axes
// first.  e is overwritten.  ok = 1, or 0 when an eigenvalue needed more
// than 30 iterations (d, e and z are then partly transformed).
void tql2(int n, int nm, float* d, float* e, float* z, int& ok);

// The 3 x 3 case with a symmetry check: d = eigenvalues, columns of z the
// eigenvectors, a unchanged.  An off-diagonal pair differing by more than
// 1e-5 relative to the larger magnitude (absolute below magnitude 1) is an
// internal error, as is an eigenvalue that does not converge.
void eigen(const float* a, float* z, float* d);

}  // namespace zan::math
