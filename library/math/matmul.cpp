/*
 * Multiplies and transposes column-major matrices through two templates shared by the 4-byte and
 * 8-byte entry points, so the twins differ only in element type and error text. The views count
 * from 1 and take the number of rows as leading dimension.
 */
#include "library/math/matmul.hpp"

#include <cstdint>

#include "library/base/matrix.hpp"
#include "library/general/diag/internalerror.hpp"

namespace zan::math {

namespace {

template <class T>
void product(const T* A, int m, int n, const T* B, int p, int q, T* C, const char* message) {
  if (n != p) diag::internalerror(message);
  MatView<const T> a(A, m), b(B, p);
  MatView<T> c(C, m);
  for (int i = 1; i <= q; ++i) {
    for (int j = 1; j <= m; ++j) {
      T s = 0;
      for (int k = 1; k <= n; ++k) s = s + a(j, k) * b(k, i);
      // Stored as soon as it is summed, so a C overlapping A or B would change factors still to be
      // read.
      c(j, i) = s;
    }
  }
}

template <class T>
void transposed(const T* A, T* B, int m, int n) {
  MatView<const T> a(A, m);
  MatView<T> b(B, n);
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j) b(j, i) = a(i, j);
}

}  // namespace

void matmul(const float* A, int m, int n, const float* B, int p, int q, float* C) {
  product(A, m, n, B, p, q, C, "Inconsistent dimensions in MATMUL!");
}

void matmul8(const double* A, int m, int n, const double* B, int p, int q, double* C) {
  product(A, m, n, B, p, q, C, "Inconsistent dimensions in MATMUL8!");
}

void transpose(const float* A, float* B, int m, int n) { transposed(A, B, m, n); }
void transpose8(const double* A, double* B, int m, int n) { transposed(A, B, m, n); }

}  // namespace zan::math
