/*
 * Factors a matrix through a working copy in u: Householder reflections reduce it to a bidiagonal
 * form held in w and rv1, the reflections are then multiplied out into v and u, and shifted QR
 * sweeps drive rv1 to zero, settling one value at a time from the last. The stages must run in
 * this order, because each reads what the one before left in u, w and rv1. `pythag` supplies the
 * length of each rotation. Negligible entries are judged against anorm, the largest |w(i)| +
 * |rv1(i)|.
 */
#include "library/math/svd.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "library/base/matrix.hpp"
#include "library/math/mathconst.hpp"

namespace zan::math {

namespace {

// |a| with the sign of b.
double sign(double a, double b) { return std::copysign(std::fabs(a), b); }

}  // namespace

double pythag(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<double>::quiet_NaN();
  double p = std::max(std::fabs(a), std::fabs(b));
  if (p == 0.0) return 0.0;
  if (std::isinf(p)) return p;
  double r = std::min(std::fabs(a), std::fabs(b)) / p;
  // r is the squared ratio of the smaller to the larger value, at most 1. For 3 and 4, r = 0.5625
  // gives s = 0.1233 and uu = 1.2466, so p is 4.9863 after one pass and 5.0000 after the next; r
  // shrinks until 4 + r rounds to 4.
  r = r * r;
  for (;;) {
    double t = 4.0 + r;
    if (t == 4.0) return p;
    double s = r / t;
    double uu = 1.0 + 2.0 * s;
    p = uu * p;
    double q = s / uu;
    r = (q * q) * r;
  }
}

void svd(int nm, int m, int n, const double* a_, double* w_, int matu, double* u_, int matv, double* v_,
         int& ierr, double* rv1_) {
  MatView<const double> a(a_, nm);
  MatView<double> u(u_, nm);
  MatView<double> v(v_, nm);
  VecView<double> w(w_);
  VecView<double> rv1(rv1_);
  const bool wantu = matu == 1;
  const bool wantv = matv == 1;

  ierr = 0;
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j) u(i, j) = a(i, j);

  // Householder reduction to bidiagonal form.
  double g = 0.0;
  double scale = 0.0;
  double anorm = 0.0;
  double s = 0.0;
  double f = 0.0;
  double h = 0.0;
  int l = 0;
  for (int i = 1; i <= n; ++i) {
    l = i + 1;
    // The row step of the previous pass left this superdiagonal entry in scale and g; for i = 1
    // both are 0, which keeps rv1(1) at 0.
    rv1(i) = scale * g;
    g = 0.0;
    s = 0.0;
    scale = 0.0;
    if (i <= m) {
      for (int k = i; k <= m; ++k) scale = scale + std::fabs(u(k, i));
      if (scale != 0.0) {
        for (int k = i; k <= m; ++k) {
          // Dividing by the absolute sum keeps the squares in range; the factor is put back once
          // the reflection has been applied.
          u(k, i) = u(k, i) / scale;
          s = s + u(k, i) * u(k, i);
        }
        f = u(i, i);
        // g takes the sign opposite to f, so f - g adds magnitudes without cancellation and h, at
        // most -s, is a nonzero divisor.
        g = -sign(std::sqrt(s), f);
        h = f * g - s;
        u(i, i) = f - g;
        if (i != n) {
          for (int j = l; j <= n; ++j) {
            s = 0.0;
            for (int k = i; k <= m; ++k) s = s + u(k, i) * u(k, j);
            f = s / h;
            for (int k = i; k <= m; ++k) u(k, j) = u(k, j) + f * u(k, i);
          }
        }
        for (int k = i; k <= m; ++k) u(k, i) = scale * u(k, i);
      }
    }
    w(i) = scale * g;
    g = 0.0;
    s = 0.0;
    scale = 0.0;
    if (i <= m && i != n) {
      for (int k = l; k <= n; ++k) scale = scale + std::fabs(u(i, k));
      if (scale != 0.0) {
        for (int k = l; k <= n; ++k) {
          u(i, k) = u(i, k) / scale;
          s = s + u(i, k) * u(i, k);
        }
        f = u(i, l);
        g = -sign(std::sqrt(s), f);
        h = f * g - s;
        u(i, l) = f - g;
        for (int k = l; k <= n; ++k) rv1(k) = u(i, k) / h;
        if (i != m) {
          for (int j = l; j <= m; ++j) {
            s = 0.0;
            for (int k = l; k <= n; ++k) s = s + u(j, k) * u(i, k);
            for (int k = l; k <= n; ++k) u(j, k) = u(j, k) + s * rv1(k);
          }
        }
        for (int k = l; k <= n; ++k) u(i, k) = scale * u(i, k);
      }
    }
    anorm = std::max(anorm, std::fabs(w(i)) + std::fabs(rv1(i)));
  }

  // Accumulation of the right-hand transformations.
  if (wantv) {
    // Runs backwards so that each reflection touches only the trailing block already built; g and
    // l carry rv1(i + 1) and i + 1 over from the previous pass.
    for (int i = n; i >= 1; --i) {
      if (i != n) {
        if (g != 0.0) {
          // Two divisions keep the quotient from underflowing.
          for (int j = l; j <= n; ++j) v(j, i) = (u(i, j) / u(i, l)) / g;
          for (int j = l; j <= n; ++j) {
            s = 0.0;
            for (int k = l; k <= n; ++k) s = s + u(i, k) * v(k, j);
            for (int k = l; k <= n; ++k) v(k, j) = v(k, j) + s * v(k, i);
          }
        }
        for (int j = l; j <= n; ++j) {
          v(i, j) = 0.0;
          v(j, i) = 0.0;
        }
      }
      v(i, i) = 1.0;
      g = rv1(i);
      l = i;
    }
  }

  // Accumulation of the left-hand transformations.
  if (wantu) {
    const int mn = std::min(m, n);
    for (int i = mn; i >= 1; --i) {
      l = i + 1;
      g = w(i);
      if (i != n)
        for (int j = l; j <= n; ++j) u(i, j) = 0.0;
      if (g != 0.0) {
        if (i != mn) {
          for (int j = l; j <= n; ++j) {
            s = 0.0;
            for (int k = l; k <= m; ++k) s = s + u(k, i) * u(k, j);
            f = (s / u(i, i)) / g;
            for (int k = i; k <= m; ++k) u(k, j) = u(k, j) + f * u(k, i);
          }
        }
        for (int j = i; j <= m; ++j) u(j, i) = u(j, i) / g;
      } else {
        for (int j = i; j <= m; ++j) u(j, i) = 0.0;
      }
      u(i, i) = u(i, i) + 1.0;
    }
  }

  // Diagonalisation of the bidiagonal form.
  const double tst1 = anorm;
  const double flush = math.eps8 * anorm;
  for (int k = n; k >= 1; --k) {
    const int k1 = k - 1;
    int its = 0;
    for (;;) {
      for (int ll = 1; ll <= k; ++ll)
        if (std::fabs(rv1(ll)) < flush) rv1(ll) = 0.0;

      // Splitting test.  rv1(1) is always 0, so l = 1 always splits; it is
      // taken as such outright, so that a norm that is not a number cannot
      // carry the test on to w(0).
      int l1 = 0;
      bool cancel = false;
      // Searches upwards for the start l of the block ending at k. An entry is negligible when
      // adding it to the norm leaves the norm unchanged.
      for (l = k; l >= 1; --l) {
        l1 = l - 1;
        if (l == 1 || tst1 + std::fabs(rv1(l)) == tst1) break;
        if (tst1 + std::fabs(w(l1)) == tst1) {
          cancel = true;
          break;
        }
      }

      // Here w(l - 1) is negligible, so rotations of column l - 1 against columns l to k can
      // remove rv1(l) and cut the block off from the part above it.
      if (cancel) {
        // Cancellation of rv1(l), l > 1.
        double c = 0.0;
        s = 1.0;
        for (int i = l; i <= k; ++i) {
          f = s * rv1(i);
          rv1(i) = c * rv1(i);
          if (tst1 + std::fabs(f) == tst1) break;
          g = w(i);
          h = pythag(f, g);
          w(i) = h;
          if (h != 0.0) {
            c = g / h;
            s = -f / h;
          }
          if (wantu) {
            for (int j = 1; j <= m; ++j) {
              double y = u(j, l1);
              double z = u(j, i);
              u(j, l1) = y * c + z * s;
              u(j, i) = -y * s + z * c;
            }
          }
        }
      }

      // Test for convergence.
      double z = w(k);
      if (l == k) {
        if (z < 0.0) {
          // The value is made non-negative; negating the matching column of v leaves the product U
          // diag(w) V^T unchanged.
          w(k) = -z;
          if (wantv)
            for (int j = 1; j <= n; ++j) v(j, k) = -v(j, k);
        }
        break;
      }

      if (its == 30) {
        ierr = k;
        return;
      }
      ++its;

      // Shift from the bottom 2 x 2 minor.
      double x = w(l);
      double y = w(k1);
      g = rv1(k1);
      h = rv1(k);
      f = 0.5 * (((g + z) / h) * ((g - z) / y) + y / h - h / y);
      g = pythag(f, 1.0);
      f = x - (z / x) * z + (h / x) * (y / (f + sign(g, f)) - h);

      // Next QR transformation.  A rotation whose length comes out 0 keeps
      // the previous coefficients instead of dividing 0 by 0.
      double c = 1.0;
      s = 1.0;
      // Each pass makes one rotation from the right, recorded in v, and one from the left,
      // recorded in u. The first rotation puts an entry outside the bidiagonal form, and the later
      // ones push it down the block until it leaves at k.
      for (int i1 = l; i1 <= k1; ++i1) {
        const int i = i1 + 1;
        g = rv1(i);
        y = w(i);
        h = s * g;
        g = c * g;
        z = pythag(f, h);
        rv1(i1) = z;
        if (z != 0.0) {
          c = f / z;
          s = h / z;
        }
        f = x * c + g * s;
        g = -x * s + g * c;
        h = y * s;
        y = y * c;
        if (wantv) {
          for (int j = 1; j <= n; ++j) {
            x = v(j, i1);
            z = v(j, i);
            v(j, i1) = x * c + z * s;
            v(j, i) = -x * s + z * c;
          }
        }
        z = pythag(f, h);
        w(i1) = z;
        if (z != 0.0) {
          c = f / z;
          s = h / z;
        }
        f = c * g + s * y;
        x = -s * g + c * y;
        if (wantu) {
          for (int j = 1; j <= m; ++j) {
            y = u(j, i1);
            z = u(j, i);
            u(j, i1) = y * c + z * s;
            u(j, i) = -y * s + z * c;
          }
        }
      }
      // The first pass stored a rotation length in rv1(l), which has no place in a block starting
      // at l; f and x are the last entries of the new form.
      rv1(l) = 0.0;
      rv1(k) = f;
      w(k) = x;
    }
  }
}

}  // namespace zan::math
