/*
 * Checks an in-place Cholesky factorisation and its solver on column-major matrices. Each solvable
 * matrix is built by spd, factored in a copy, multiplied back, and then used to recover a known
 * vector. Matrices without a positive pivot at some step must be refused by a false return.
 */
#include "library/math/cholesky.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A random-ish symmetric positive definite matrix B^T B + n I.
std::vector<double> spd(std::int64_t n) {
  std::vector<double> b(static_cast<std::size_t>(n * n)), a(b.size(), 0.0);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::sin(1.7 * static_cast<double>(i) + 0.3);
  for (std::int64_t c = 0; c < n; ++c) {
    for (std::int64_t r = 0; r < n; ++r) {
      // B^T B has no negative eigenvalue, so adding n to the diagonal keeps every eigenvalue at n
      // or more, up to rounding.
      double s = r == c ? static_cast<double>(n) : 0.0;
      for (std::int64_t k = 0; k < n; ++k)
        s += b[static_cast<std::size_t>(r * n + k)] * b[static_cast<std::size_t>(c * n + k)];
      a[static_cast<std::size_t>(c * n + r)] = s;
    }
  }
  return a;
}

TEST(Cholesky, FactorsAndSolves) {
  for (std::int64_t n : {1, 2, 7, 40}) {
    SCOPED_TRACE(n);
    const std::vector<double> a = spd(n);
    std::vector<double> l = a;
    ASSERT_TRUE(zan::math::cholesky(l.data(), n));
    // L L^T gives a back; the strict upper triangle is untouched.
    for (std::int64_t c = 0; c < n; ++c) {
      for (std::int64_t r = 0; r < n; ++r) {
        const auto at = [&](std::int64_t i, std::int64_t j) {
          return l[static_cast<std::size_t>(j * n + i)];
        };
        if (r < c) {
          EXPECT_EQ(at(r, c), a[static_cast<std::size_t>(c * n + r)]);
          continue;
        }
        double s = 0.0;
        // The sum stops at k = c because beyond it the storage of row c still holds entries of a,
        // not zeros of L.
        for (std::int64_t k = 0; k <= c; ++k) s += at(r, k) * at(c, k);
        EXPECT_NEAR(s, a[static_cast<std::size_t>(c * n + r)],
                    1e-12 * a[static_cast<std::size_t>(c * n + c)]);
      }
    }
    // a x = b for a known x.
    std::vector<double> x(static_cast<std::size_t>(n)), b(x.size(), 0.0);
    for (std::int64_t i = 0; i < n; ++i)
      x[static_cast<std::size_t>(i)] = 1.0 + 0.5 * static_cast<double>(i % 3);
    for (std::int64_t c = 0; c < n; ++c)
      for (std::int64_t r = 0; r < n; ++r)
        b[static_cast<std::size_t>(r)] +=
            a[static_cast<std::size_t>(c * n + r)] * x[static_cast<std::size_t>(c)];
    // The right-hand side is overwritten by the solution, so b is compared with x below.
    zan::math::cholesky_solve(l.data(), n, b.data());
    for (std::int64_t i = 0; i < n; ++i)
      EXPECT_NEAR(b[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i)], 1e-10);
  }
}

TEST(Cholesky, RefusesMatricesThatAreNotPositiveDefinite) {
  // The second pivots are 1 - 1 * 1 = 0 and 1 - 2 * 2 = -3. A NaN pivot fails every ordered
  // comparison, so a test for pivot <= 0 would let it pass.
  struct Case {
    const char* what;
    std::vector<double> a;
  } cases[] = {
      {"negative", {-1.0}},
      {"zero pivot", {1.0, 1.0, 1.0, 1.0}},
      {"indefinite", {1.0, 2.0, 2.0, 1.0}},
      {"not a number", {std::nan("")}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The order follows from the entry count, 4 entries giving n = 2.
    const auto n = static_cast<std::int64_t>(std::lround(std::sqrt(static_cast<double>(c.a.size()))));
    EXPECT_FALSE(zan::math::cholesky(c.a.data(), n));
  }
}

}  // namespace
