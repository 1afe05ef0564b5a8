// The plain forms of hartab's numerical core, loop for loop as the
// algorithm states them: the normal equations with both basis values
// recomputed for every (j, k) pair, the leave-one-out downdate, and the
// inversion with separate L and U and one substitution per unit vector.
// They are slow on purpose; the fast routines must reproduce their bits.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hartab/fourier.hpp"
#include "library/base/matrix.hpp"
#include "library/base/simd.hpp"
#include "tests/support/simd_cap.hpp"

namespace zan::test::literal {

inline float basis(int hmax, int j, const float* angles) {
  return hartab::is_real(j) ? hartab::dkadh(2, hmax, j, angles) : hartab::dkbdh(2, hmax, j, angles);
}

inline void calc_derivatives(std::int64_t nsamples, const hartab::Sample* atable, int hmax, float wt,
                             double* first, double* second) {
  // The number of coefficients, 9 for hmax 1. It is odd, so index 1 and the pairs (2, 3), (4, 5)
  // and so on fill it exactly. first needs room for n doubles, second for n * n.
  const int n = (2 * hmax + 1) * (2 * hmax + 1);
  VecView<double> g(first);
  MatView<double> m(second, n);
  for (int j = 1; j <= n; ++j) {
    g(j) = 0.0;
    for (int k = 1; k <= n; ++k) m(j, k) = 0.0;
  }
  for (std::int64_t s = 0; s < nsamples; ++s) {
    const float angles[2] = {atable[s].a, atable[s].b};
    const float v = atable[s].v;
    // The product is formed in 4-byte floats and widened only for the sum; widening earlier could
    // change the last bits. Entry 1 gets -v times its basis value, the later entries -2v times
    // theirs.
    g(1) += static_cast<double>((hartab::dkadh(2, hmax, 1, angles) * (v + v)) / (-2.0f));
    for (int j = 2; j <= n - 1; j += 2) {
      g(j) += static_cast<double>(hartab::dkadh(2, hmax, j, angles) * (v * (-2.0f)));
      g(j + 1) += static_cast<double>(hartab::dkbdh(2, hmax, j, angles) * (v * (-2.0f)));
    }
    for (int j = 1; j <= n; ++j)
      for (int k = j; k <= n; ++k) {
        const float bj = basis(hmax, j, angles);
        const float bk = basis(hmax, k, angles);
        m(j, k) += static_cast<double>((bj + bj) * bk);
      }
  }
  for (int j = 1; j <= n - 1; ++j)
    for (int k = j + 1; k <= n; ++k) m(k, j) = m(j, k);
  // At j = 1 both statements meet m(1, 1), which is thus divided by 4, while the rest of row 1 and
  // column 1 is divided by 2. The divisor d in perturb_derivatives repeats these factors.
  for (int j = 1; j <= n; ++j) {
    m(1, j) /= 2.0;
    m(j, 1) /= 2.0;
  }
  for (int j = 2; j <= n; ++j) {
    const int h = hartab::index2h(hmax, j), k = hartab::index2k(hmax, j);
    m(j, j) += static_cast<double>((wt + wt) * std::sqrt(static_cast<float>(h * h + k * k)));
  }
}

// Takes one sample out of the sums of calc_derivatives by adding its terms with the opposite sign.
// The full sums are only read, so they can serve for the next sample; the weight on the diagonal
// is carried over unchanged.
inline void perturb_derivatives(const hartab::Sample& smp, int hmax, const double* first,
                                const double* second, double* newfirst, double* newsecond) {
  const int n = (2 * hmax + 1) * (2 * hmax + 1);
  const float angles[2] = {smp.a, smp.b};
  const float v = smp.v;
  VecView<const double> g(first);
  VecView<double> ng(newfirst);
  MatView<const double> m(second, n);
  MatView<double> nm(newsecond, n);
  ng(1) = g(1) + static_cast<double>((hartab::dkadh(2, hmax, 1, angles) * (v + v)) / 2.0f);
  for (int j = 2; j <= n - 1; j += 2) {
    ng(j) = g(j) + static_cast<double>(hartab::dkadh(2, hmax, j, angles) * (v + v));
    ng(j + 1) = g(j + 1) + static_cast<double>(hartab::dkbdh(2, hmax, j, angles) * (v + v));
  }
  for (int j = 1; j <= n; ++j)
    for (int k = j; k <= n; ++k) {
      // Widened before the product, where calc_derivatives multiplies in floats, so the result
      // need not have the bits of a fresh sum without the sample.
      const double bj = basis(hmax, j, angles);
      const double bk = basis(hmax, k, angles);
      const double d = (j == 1 && k == 1) ? 4.0 : (j == 1 || k == 1) ? 2.0 : 1.0;
      nm(j, k) = m(j, k) + ((-2.0 * bj) * bk) / d;
    }
  for (int j = 1; j <= n - 1; ++j)
    for (int k = j + 1; k <= n; ++k) nm(k, j) = nm(j, k);
}

inline void inverse(double* a_data, double* c_data, std::int64_t n) {
  const auto nn = static_cast<std::size_t>(n * n);
  std::vector<double> l_data(nn, 0.0), u_data(nn, 0.0), e(static_cast<std::size_t>(n)),
      y(static_cast<std::size_t>(n)), x(static_cast<std::size_t>(n));
  MatView<double> a(a_data, n), c(c_data, n), L(l_data.data(), n), U(u_data.data(), n);
  VecView<double> ev(e.data()), yv(y.data()), xv(x.data());
  for (std::int64_t i = 1; i <= n - 1; ++i)
    for (std::int64_t j = i + 1; j <= n; ++j) {
      const double l = a(j, i) / a(i, i);
      L(j, i) = l;
      // k starts at i + 1, so old values stay below the diagonal of a; the copy into U leaves them
      // out by stopping at j = i.
      for (std::int64_t k = i + 1; k <= n; ++k) a(j, k) = a(j, k) - a(i, k) * l;
    }
  for (std::int64_t i = 1; i <= n; ++i) {
    L(i, i) = 1.0;
    for (std::int64_t j = 1; j <= i; ++j) U(j, i) = a(j, i);
  }
  for (std::int64_t i = 1; i <= n; ++i) {
    for (std::int64_t j = 1; j <= n; ++j) ev(j) = j == i ? 1.0 : 0.0;
    yv(1) = ev(1);
    for (std::int64_t j = 2; j <= n; ++j) {
      double s = 0.0;
      for (std::int64_t k = 1; k <= j - 1; ++k) s = s + L(j, k) * yv(k);
      yv(j) = ev(j) - s;
    }
    xv(n) = yv(n) / U(n, n);
    for (std::int64_t j = n - 1; j >= 1; --j) {
      double s = 0.0;
      // Summed from n downwards, as another order could round differently and change the bits.
      for (std::int64_t k = n; k >= j + 1; --k) s = s + U(j, k) * xv(k);
      xv(j) = (yv(j) - s) / U(j, j);
    }
    for (std::int64_t j = 1; j <= n; ++j) c(j, i) = xv(j);
  }
}

// Index of the first entry whose bits differ (any NaN equals any NaN), or -1.
inline std::int64_t first_difference(const double* got, const double* want, std::int64_t count) {
  // Stricter than ==, since 0.0 and -0.0 count as different. The index starts at 0, unlike those
  // of the views, and a count of 0 gives -1.
  for (std::int64_t i = 0; i < count; ++i) {
    const bool both_nan = std::isnan(got[i]) && std::isnan(want[i]);
    if (!both_nan && std::bit_cast<std::uint64_t>(got[i]) != std::bit_cast<std::uint64_t>(want[i])) return i;
  }
  return -1;
}

// The instruction-set caps and their setter, shared with every test that
// compares the kernels' paths.
using zan::test::simd_caps;
using zan::test::SimdCap;

}  // namespace zan::test::literal
