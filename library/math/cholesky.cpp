/*
 * Factors a symmetric positive definite matrix in place and solves with the factor by forward,
 * then backward substitution; the solves divide by its diagonal, so they need a factorisation that
 * returned true.
 */
#include "library/math/cholesky.hpp"

#include <cmath>

namespace zan::math {

bool cholesky(double* a, std::int64_t n) {
  // Right-looking: column j is finished, then subtracted from the columns
  // after it, each update running down one column.
  for (std::int64_t j = 0; j < n; ++j) {
    double* cj = a + j * n;
    const double d = cj[j];
    // Written as a negation so that a NaN pivot fails too; d <= 0.0 would let it through.
    if (!(d > 0.0)) return false;
    const double r = std::sqrt(d);
    cj[j] = r;
    for (std::int64_t i = j + 1; i < n; ++i) cj[i] /= r;
    for (std::int64_t k = j + 1; k < n; ++k) {
      double* ck = a + k * n;
      const double f = cj[k];
      for (std::int64_t i = k; i < n; ++i) ck[i] -= f * cj[i];
    }
  }
  return true;
}

void cholesky_forward(const double* l, std::int64_t n, double* b) {
  for (std::int64_t j = 0; j < n; ++j) {
    const double* cj = l + j * n;
    const double z = b[j] / cj[j];
    b[j] = z;
    for (std::int64_t i = j + 1; i < n; ++i) b[i] -= z * cj[i];
  }
}

void cholesky_backward(const double* l, std::int64_t n, double* b) {
  for (std::int64_t j = n - 1; j >= 0; --j) {
    const double* cj = l + j * n;
    double s = b[j];
    // Entries after j are already final, and column j of L is row j of L^T, so this also reads
    // contiguous storage.
    for (std::int64_t i = j + 1; i < n; ++i) s -= cj[i] * b[i];
    b[j] = s / cj[j];
  }
}

void cholesky_solve(const double* l, std::int64_t n, double* b) {
  cholesky_forward(l, n, b);
  cholesky_backward(l, n, b);
}

}  // namespace zan::math
