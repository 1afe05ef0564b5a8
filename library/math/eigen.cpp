/*
 * Reduces a symmetric matrix to tridiagonal form by reflections gathered in z, then rotates the
 * remaining off-diagonal entries away, applying each rotation to z so that its columns end as
 * eigenvectors. tred2 hands d, e and z to tql2, which must follow it on the same arrays; eigen
 * runs both on a 3 x 3 copy and turns failure into an internal error. Both steps first check that
 * the machine-constant table is filled.
 */
#include "library/math/eigen.hpp"

#include <algorithm>
#include <cmath>

#include "library/base/matrix.hpp"
#include "library/general/diag/internalerror.hpp"
#include "library/math/mathconst.hpp"

namespace zan::math {

namespace {

void require_initmath() {
  if (math.tiny4 == 0) diag::internalerror("Init Math was not called.");
}

}  // namespace

void tred2(int n, int nm, float* z_, float* d_, float* e_) {
  require_initmath();
  MatView<float> z(z_, nm);
  VecView<float> d(d_);
  VecView<float> e(e_);
  if (n < 1) return;
  // Orders 1 and 2 are already tridiagonal, so the entries are read off and z becomes the
  // identity.
  if (n <= 2) {
    d(1) = z(1, 1);
    e(1) = 0.0f;
    z(1, 1) = 1.0f;
    if (n == 2) {
      d(2) = z(2, 2);
      e(2) = z(2, 1);
      z(2, 1) = 0.0f;
      z(1, 2) = 0.0f;
      z(2, 2) = 1.0f;
    }
    return;
  }

  // Below this the row is too small for the reflection to stay orthogonal.
  const float tol = math.tiny4 / math.eps4;
  for (int i = n; i >= 2; --i) {
    int l = i - 2;
    float f = z(i, i - 1);
    double g = 0.0;
    for (int k = 1; k <= l; ++k) g = g + static_cast<double>(z(i, k) * z(i, k));
    float h = static_cast<float>(static_cast<double>(f * f) + g);
    // g leaves out z(i, i-1). If the rest of the row is negligible, as always for i = 2, that
    // entry is the subdiagonal already, and h = 0 tells the accumulation to skip this step.
    if (g <= static_cast<double>(tol)) {
      e(i) = f;
      h = 0.0f;
    } else {
      l = l + 1;
      // The root has the sign opposite to f, so f - root cannot cancel. For a row 3, 4: h = 25,
      // root = -5, the new h = 45 and u = (3, 9), whose squared length is 2h.
      const float root = f >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
      e(i) = root;
      h = h - f * root;
      z(i, i - 1) = f - root;
      double ff = 0.0;
      for (int j = 1; j <= l; ++j) {
        // u / h is kept above the diagonal, which the reduction never reads, for the accumulation;
        // u itself stays in row i.
        z(j, i) = z(i, j) / h;
        // Element j of A u.
        double au = 0.0;
        for (int k = 1; k <= j; ++k) au = au + static_cast<double>(z(j, k) * z(i, k));
        for (int k = j + 1; k <= l; ++k) au = au + static_cast<double>(z(k, j) * z(i, k));
        e(j) = static_cast<float>(au / static_cast<double>(h));
        ff = ff + static_cast<double>(static_cast<float>(au) * z(j, i));
      }
      const float hh = static_cast<float>(ff / static_cast<double>(h + h));
      // The reduced matrix.
      for (int j = 1; j <= l; ++j) {
        const float fj = z(i, j);
        const float gj = e(j) - hh * fj;
        // Stored before the inner loop, which reads e(1..j) in corrected form.
        e(j) = gj;
        for (int k = 1; k <= j; ++k) z(j, k) = z(j, k) - fj * e(k) - gj * z(i, k);
      }
    }
    d(i) = h;
  }

  d(1) = z(1, 1);
  e(1) = 0.0f;
  z(1, 1) = 1.0f;
  // Accumulation of the transformations; d(i) still holds the step's h.
  for (int i = 2; i <= n; ++i) {
    const int l = i - 1;
    if (d(i) != 0.0f) {
      for (int j = 1; j <= l; ++j) {
        double g = 0.0;
        for (int k = 1; k <= l; ++k) g = g + static_cast<double>(z(i, k) * z(k, j));
        const float gf = static_cast<float>(g);
        for (int k = 1; k <= l; ++k) z(k, j) = z(k, j) - gf * z(k, i);
      }
    }
    // Until here d(i) held h; now it takes the diagonal, and row and column i become those of the
    // identity for the next reflection.
    d(i) = z(i, i);
    z(i, i) = 1.0f;
    for (int j = 1; j <= l; ++j) {
      z(i, j) = 0.0f;
      z(j, i) = 0.0f;
    }
  }
}

void tql2(int n, int nm, float* d_, float* e_, float* z_, int& ok) {
  require_initmath();
  MatView<float> z(z_, nm);
  VecView<float> d(d_);
  VecView<float> e(e_);
  if (n <= 1) {
    ok = 0;
    if (n == 1) {
      ok = 1;
      z(1, 1) = 1.0f;
    }
    return;
  }
  ok = 1;
  // From here e(i) couples d(i) with d(i+1).
  for (int i = 2; i <= n; ++i) e(i - 1) = e(i);
  e(n) = 0.0f;
  float f = 0.0f;
  float b = 0.0f;
  for (int l = 1; l <= n; ++l) {
    int its = 0;
    float h = math.eps4 * (std::fabs(d(l)) + std::fabs(e(l)));
    // b only grows, so the test for a negligible e(m) follows the largest scale met so far.
    if (b < h) b = h;
    // e(n) is 0, so the search ends at n at the latest.
    int m = l;
    while (m < n && !(std::fabs(e(m)) <= b)) ++m;
    if (m != l) {
      do {
        if (its == 30) {
          ok = 0;
          return;
        }
        ++its;
        float g = d(l);
        // The shift h is an eigenvalue of the 2 x 2 block at l. With both diagonals 2 and e(l) =
        // 1, p = 0, d(l) becomes 1 and h = 1. f sums the shifts, which are added back once the
        // value has converged.
        float p = (d(l + 1) - g) / (2.0f * e(l));
        float r = std::sqrt(p * p + 1.0f);
        d(l) = e(l) / (p < 0.0f ? p - r : p + r);
        h = g - d(l);
        for (int i = l + 1; i <= n; ++i) d(i) = d(i) - h;
        f = f + h;
        // QL transformation.
        p = d(m);
        float c = 1.0f;
        float s = 0.0f;
        for (int i = m - 1; i >= l; --i) {
          g = c * e(i);
          h = c * p;
          // Dividing by the larger magnitude keeps the ratio within 1, so its square cannot
          // overflow.
          if (std::fabs(p) >= std::fabs(e(i))) {
            c = e(i) / p;
            r = std::sqrt(c * c + 1.0f);
            e(i + 1) = s * p * r;
            s = c / r;
            c = 1.0f / r;
          } else {
            c = p / e(i);
            r = std::sqrt(c * c + 1.0f);
            e(i + 1) = s * e(i) * r;
            s = 1.0f / r;
            c = c / r;
          }
          p = c * d(i) - s * g;
          d(i + 1) = h + s * (c * g + s * d(i));
          for (int k = 1; k <= n; ++k) {
            h = z(k, i + 1);
            z(k, i + 1) = s * z(k, i) + c * h;
            z(k, i) = c * z(k, i) - s * h;
          }
        }
        e(l) = s * p;
        d(l) = c * p;
      } while (std::fabs(e(l)) > b);
    }
    d(l) = d(l) + f;

    // Keep the values found so far in increasing magnitude; columns 1..l
    // are final, later sweeps touch only columns l+1 on.
    const float dl = d(l);
    // With 1 and 3 in place, a new -2 stops at k = 2, giving 1, -2, 3; the columns of z move in
    // step.
    int k = 1;
    while (k < l && !(std::fabs(d(k)) > std::fabs(dl))) ++k;
    if (k < l) {
      for (int i = l; i > k; --i) d(i) = d(i - 1);
      d(k) = dl;
      for (int row = 1; row <= n; ++row) {
        const float t = z(row, l);
        for (int i = l; i > k; --i) z(row, i) = z(row, i - 1);
        z(row, k) = t;
      }
    }
  }
}

void eigen(const float* a_, float* z_, float* d_) {
  MatView<const float> a(a_, 3);
  for (int j = 2; j <= 3; ++j) {
    for (int i = 1; i < j; ++i) {
      const float aij = std::fabs(a(i, j));
      const float aji = std::fabs(a(j, i));
      // Relative above magnitude 1, so a one-ulp asymmetry of large
      // entries is not mistaken for a wrong matrix.
      const float limit = 1.0e-5f * std::max({1.0f, aij, aji});
      if (std::fabs(a(i, j) - a(j, i)) > limit)
        diag::internalerror("EIGEN called with non-symmetric matrix!");
    }
  }
  for (int i = 0; i < 9; ++i) z_[i] = a_[i];
  float e[3];
  int ok = 0;
  tred2(3, 3, z_, d_, e);
  tql2(3, 3, d_, e, z_, ok);
  if (ok != 1) diag::internalerror("Eigenvalue did not converge");
}

}  // namespace zan::math
