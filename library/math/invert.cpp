/*
 * Solves linear systems by LU factors held in the matrix's own storage, and inverts by solving for
 * the columns of the identity. `unsymd` must succeed first: it leaves L with its pivots on and
 * below the diagonal, U with an implied unit diagonal above it, and the row exchanges in `work`.
 * `unsyms` reads all three, so neither a nor `work` may change in between.
 */
#include "library/math/invert.hpp"

#include <cmath>
#include <vector>

#include "library/base/matrix.hpp"
#include "library/general/diag/internalerror.hpp"
#include "library/math/mathconst.hpp"

namespace zan::math {

void unsymd(double* a_, int nd, int n, double* work_, int& ierr) {
  if (math.tiny4 == 0) diag::internalerror("Init Math was not called.");
  MatView<double> a(a_, nd);
  VecView<double> work(work_);
  for (int i = 1; i <= n; ++i) {
    double s = 0;
    for (int j = 1; j <= n; ++j) s = s + a(i, j) * a(i, j);
    if (8.0 * math.tiny8 > std::fabs(s)) {
      ierr = 1;
      return;
    }
    work(i) = 1.0 / std::sqrt(s);
  }
  for (int k = 1; k <= n; ++k) {
    int e = k;
    double f = 0;
    for (int i = k; i <= n; ++i) {
      double v = a(i, k);
      for (int j = 1; j <= k - 1; ++j) v = v - a(i, j) * a(j, k);
      a(i, k) = v;
      // Sizes are relative to the row's original norm: 1000 in a row of norm 1414 scores 0.71 and
      // loses to a lone 1, which scores 1.
      double size = std::fabs(work(i) * v);
      if (size > f) {
        f = size;
        e = i;
      }
    }
    if (e != k) {
      // Row k's scale moves with it; row e's is finished with, which frees work(k) for the pivot
      // row.
      work(e) = work(k);
      for (int j = 1; j <= n; ++j) {
        double t = a(k, j);
        a(k, j) = a(e, j);
        a(e, j) = t;
      }
    }
    work(k) = e;
    if (8.0 * math.eps8 > f) {
      ierr = 1;
      return;
    }
    if (k < n) {
      double r = -1.0 / a(k, k);
      for (int j = k + 1; j <= n; ++j) {
        double s = 0;
        for (int i = 1; i <= k - 1; ++i) s = s + a(k, i) * a(i, j);
        a(k, j) = r * -(a(k, j) - s);
      }
    }
  }
  ierr = 0;
}

void unsyms(const double* a_, int nd, int n, double* b_, int m, const double* work_) {
  MatView<const double> a(a_, nd);
  MatView<double> b(b_, nd);
  VecView<const double> work(work_);
  // The exchanges must be replayed in increasing i, as each was chosen after the earlier ones.
  for (int i = 1; i <= n; ++i) {
    int p = static_cast<int>(work(i));
    if (p != i) {
      for (int c = 1; c <= m; ++c) {
        double t = b(i, c);
        b(i, c) = b(p, c);
        b(p, c) = t;
      }
    }
  }
  for (int c = 1; c <= m; ++c) {
    for (int j = 1; j <= n; ++j) {
      double s = 0;
      for (int k = 1; k <= j - 1; ++k) s = s + a(j, k) * b(k, c);
      b(j, c) = (b(j, c) - s) / a(j, j);
    }
    // No division here, because U's diagonal is 1.
    for (int r = n; r >= 1; --r) {
      double s = 0;
      for (int k = r + 1; k <= n; ++k) s = s + a(r, k) * b(k, c);
      b(r, c) = b(r, c) - s;
    }
  }
}

void invert(double* a, double* ainv_, int nd, int n) {
  std::vector<double> work(static_cast<std::size_t>(n > 0 ? n : 1));
  int ierr = 0;
  unsymd(a, nd, n, work.data(), ierr);
  if (ierr == 1) diag::internalerror(" INVERT called with singular matrix");
  MatView<double> ainv(ainv_, nd);
  for (int i = 1; i <= n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      ainv(i, j) = 0;
      ainv(j, i) = 0;
    }
    ainv(i, i) = 1;
  }
  unsyms(a, nd, n, ainv_, n, work.data());
}

}  // namespace zan::math
