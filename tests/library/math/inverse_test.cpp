#include "library/math/inverse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "library/math/matmul.hpp"
#include "tests/hartab/literal_reference.hpp"

namespace zan::math {
namespace {

using Matrix = std::vector<double>;

// Random, diagonally dominant: well conditioned without pivoting.
Matrix well_conditioned(std::int64_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Matrix a(static_cast<std::size_t>(n * n));
  for (auto& x : a) x = u(rng);
  for (std::int64_t i = 0; i < n; ++i) a[static_cast<std::size_t>(i * n + i)] += static_cast<double>(n);
  return a;
}

// L0 * U0 with small integer entries, unit L0 and U0(p, p) = 0 (1-based):
// elimination meets an exact zero pivot at p.
Matrix zero_pivot_at(std::int64_t n, std::int64_t p, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> small(-2, 2);
  Matrix l(static_cast<std::size_t>(n * n), 0.0), u(l), a(l);
  for (std::int64_t j = 0; j < n; ++j)
    for (std::int64_t i = 0; i < n; ++i) {
      if (i > j) l[static_cast<std::size_t>(j * n + i)] = small(rng) / 2;
      if (i < j) u[static_cast<std::size_t>(j * n + i)] = small(rng);
    }
  for (std::int64_t i = 0; i < n; ++i) {
    l[static_cast<std::size_t>(i * n + i)] = 1.0;
    u[static_cast<std::size_t>(i * n + i)] = i + 1 == p ? 0.0 : 1.0 + (i % 3);
  }
  for (std::int64_t j = 0; j < n; ++j)
    for (std::int64_t k = 0; k < n; ++k)
      for (std::int64_t i = 0; i < n; ++i)
        a[static_cast<std::size_t>(j * n + i)] +=
            l[static_cast<std::size_t>(k * n + i)] * u[static_cast<std::size_t>(j * n + k)];
  return a;
}

// inverse on every thread count against the literal algorithm, and
// inverse_product against the literal inverse times a vector; returns the
// literal inverse.
Matrix check_against_literal(const Matrix& a0, std::int64_t n) {
  Matrix a = a0, want(a0.size());
  test::literal::inverse(a.data(), want.data(), n);
  std::mt19937 rng(static_cast<unsigned>(n));
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  Matrix g(static_cast<std::size_t>(n)), want_x(g.size());
  for (auto& x : g) x = u(rng);
  g[0] = 0.0;
  matmul8(g.data(), 1, static_cast<int>(n), want.data(), static_cast<int>(n), static_cast<int>(n),
          want_x.data());
  for (const char* cap : test::literal::simd_caps)
    for (int threads : {1, 2, 3, 7}) {
      SCOPED_TRACE(testing::Message() << "simd cap '" << cap << "', threads " << threads);
      test::literal::SimdCap simd(cap);
      // The width the order chooses, and the narrow and wide panels of
      // small and large orders, and one that leaves odd trailing ranges.
      for (std::int64_t panel : {std::int64_t{0}, std::int64_t{5}, std::int64_t{16}, std::int64_t{64}}) {
        SCOPED_TRACE(testing::Message() << "panel " << panel);
        Matrix b = a0, got(a0.size(), 99.0);
        if (panel == 0) {
          inverse(b.data(), got.data(), n, threads);
        } else {
          inverse(b.data(), got.data(), n, threads, panel);
        }
        const auto i =
            test::literal::first_difference(got.data(), want.data(), static_cast<std::int64_t>(got.size()));
        EXPECT_EQ(i, -1) << "entry " << i << ": " << got[static_cast<std::size_t>(i)] << " vs "
                         << want[static_cast<std::size_t>(i)];
      }
      Matrix b = a0, x(g.size(), 99.0);
      inverse_product(b.data(), g.data(), x.data(), n, threads);
      const auto i = test::literal::first_difference(x.data(), want_x.data(), n);
      EXPECT_EQ(i, -1) << "product entry " << i << ": " << x[static_cast<std::size_t>(i)] << " vs "
                       << want_x[static_cast<std::size_t>(i)];
    }
  return want;
}

class InverseMatchesLiteral : public testing::TestWithParam<std::int64_t> {};

TEST_P(InverseMatchesLiteral, WellConditioned) {
  const std::int64_t n = GetParam();
  check_against_literal(well_conditioned(n, static_cast<unsigned>(n)), n);
}

// Orders around the vector widths, the 32-lane blocks and the 16- and
// 64-pivot panels, and one large enough to substitute on the transposed
// factors.
INSTANTIATE_TEST_SUITE_P(Orders, InverseMatchesLiteral,
                         testing::Values(1, 2, 3, 7, 8, 9, 16, 17, 31, 33, 64, 65, 97, 150, 1031),
                         [](const auto& info) { return "n" + std::to_string(info.param); });

// Upper triangular but for one entry under a vanishing pivot, so that one
// multiplier overflows to infinity while everything before it is finite:
// the literal forward sums then meet infinity * 0 (with the last column
// first in its block of right-hand sides, where skipping would miss it).
Matrix overflowing_multiplier(std::int64_t n) {
  std::mt19937 rng(static_cast<unsigned>(n));
  std::uniform_real_distribution<double> u(0.5, 1.5);
  Matrix a(static_cast<std::size_t>(n * n), 0.0);
  for (std::int64_t k = 0; k < n; ++k)
    for (std::int64_t j = 0; j <= k; ++j) a[static_cast<std::size_t>(k * n + j)] = u(rng);
  a[static_cast<std::size_t>((n - 2) * n + n - 2)] = 1e-300;
  a[static_cast<std::size_t>((n - 2) * n + n - 1)] = 1e10;
  return a;
}

// A zero or vanishing pivot: the literal division by it and every infinity
// and NaN that follows, bit for bit, wherever the pivot falls.
TEST(Inverse, SingularGivesTheLiteralNonNumbers) {
  struct Case {
    std::int64_t n, p;
  };
  // (The order 1,031 puts the pivot in the second block of rows of the
  // trailing update and the non-numbers into the transposed substitutions.)
  for (const Case c : {Case{1, 1}, Case{5, 1}, Case{40, 3}, Case{100, 70}, Case{150, 150}, Case{1031, 600}}) {
    SCOPED_TRACE(testing::Message() << "zero pivot " << c.p << " of " << c.n);
    const Matrix want = check_against_literal(zero_pivot_at(c.n, c.p, static_cast<unsigned>(c.p)), c.n);
    bool nonfinite = false;
    for (double x : want) nonfinite = nonfinite || !std::isfinite(x);
    EXPECT_TRUE(nonfinite);
  }
  for (std::int64_t n : {33, 65}) {
    SCOPED_TRACE(testing::Message() << "overflowing multiplier, order " << n);
    const Matrix want = check_against_literal(overflowing_multiplier(n), n);
    EXPECT_TRUE(std::isnan(want[static_cast<std::size_t>(n * n - 1)]));
  }
}

TEST(Inverse, OneByOne) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double d, want;
  };
  for (const Case c : {Case{4.0, 0.25}, Case{-2.0, -0.5}, Case{0.0, inf}, Case{-0.0, -inf}}) {
    SCOPED_TRACE(c.d);
    double a = c.d, x = 0.0;
    inverse(&a, &x, 1, 1);
    EXPECT_EQ(x, c.want);
  }
}

// Independent of the literal form: a times its inverse is the identity.
TEST(Inverse, InvertsAGeneralMatrix) {
  const std::int64_t n = 120;
  Matrix a0 = well_conditioned(n, 7), a = a0, c(a0.size());
  inverse(a.data(), c.data(), n, 4);
  double worst = 0.0;
  for (std::int64_t j = 0; j < n; ++j)
    for (std::int64_t i = 0; i < n; ++i) {
      double s = 0.0;
      for (std::int64_t k = 0; k < n; ++k)
        s += a0[static_cast<std::size_t>(k * n + i)] * c[static_cast<std::size_t>(j * n + k)];
      worst = std::max(worst, std::abs(s - (i == j ? 1.0 : 0.0)));
    }
  EXPECT_LT(worst, 1e-13);
}

}  // namespace
}  // namespace zan::math
