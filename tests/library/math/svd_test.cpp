/*
 * Tests pythag against a table of values, and svd against LAPACK's dgesvd on matrices with fixed
 * seeds or written-out entries. Each SvdCase holds its matrix packed; stored() spreads it to the
 * leading dimension nm, run_svd() calls the routine on that, and check_against_reference()
 * compares the outcome with dgesvd() and with the defining equations. Singular vectors are
 * compared one by one only where the values are far enough apart to fix them. The routine depends
 * on a global set of machine constants, which the fixture sets again around each test because one
 * test clears it.
 */
#include "library/math/svd.hpp"

#include <gtest/gtest.h>
#include <lapacke.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "library/base/matrix.hpp"
#include "library/math/mathconst.hpp"

namespace {

using namespace zan::math;
using zan::MatView;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Pythag, TableOfValues) {
  struct Case {
    double a, b, want, rel;
  } cases[] = {
      {3, 4, 5, 4e-16},
      {-3, 4, 5, 4e-16},
      {0, 0, 0, 0},
      {0, -7, 7, 0},
      {1e200, 1e200, std::sqrt(2.0) * 1e200, 4e-16},     // squares would overflow
      {1e-200, 1e-200, std::sqrt(2.0) * 1e-200, 4e-16},  // and underflow here
      {1, 1e-20, 1, 0},
      {kInf, 1, kInf, 0},
      {kInf, kInf, kInf, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + ", " + std::to_string(c.b));
    const double got = pythag(c.a, c.b);
    // A tolerance of 0 asks for the exact value. The infinite rows need this branch: infinity
    // minus infinity is NaN, and so is 0 times infinity, so a nearness check could not accept
    // them.
    if (c.rel == 0) {
      EXPECT_EQ(got, c.want);
    } else {
      EXPECT_NEAR(got, c.want, c.rel * c.want);
    }
  }
  // The bare iteration never ends on these.
  EXPECT_TRUE(std::isnan(pythag(kNaN, 1)));
  // Here NaN wins over infinity, unlike std::hypot, which returns infinity for this pair.
  EXPECT_TRUE(std::isnan(pythag(kInf, kNaN)));
}

// ---------------------------------------------------------------------------
// Test matrices, column-major with leading dimension m.

std::mt19937 rng(unsigned seed) { return std::mt19937(seed); }
// Maps a 32-bit draw to [-1, 1): 0 gives -1, 2147483648 gives 0. The raw generator output is fixed
// by the C++ standard, while the library distributions are not, so each seed gives the same matrix
// everywhere.
double uniform(std::mt19937& g) { return static_cast<double>(g()) / 4294967296.0 * 2.0 - 1.0; }

std::vector<double> random_entries(int m, int n, unsigned seed) {
  auto g = rng(seed);
  std::vector<double> a(static_cast<std::size_t>(m) * static_cast<std::size_t>(n));
  for (auto& x : a) x = uniform(g);
  return a;
}

// A random k x k orthogonal matrix (Q of a QR factorisation).
std::vector<double> random_orthogonal(int k, unsigned seed) {
  auto q = random_entries(k, k, seed);
  std::vector<double> tau(static_cast<std::size_t>(k));
  // dgeqrf leaves Q as reflectors, partly in q and partly in tau; dorgqr reads both and overwrites
  // q with the explicit matrix, so the calls must stay in this order on the same buffers.
  LAPACKE_dgeqrf(LAPACK_COL_MAJOR, k, k, q.data(), k, tau.data());
  LAPACKE_dorgqr(LAPACK_COL_MAJOR, k, k, k, q.data(), k, tau.data());
  return q;
}

// P diag(sv) Q^T with random orthogonal P (m x m) and Q (n x n).
std::vector<double> with_singular_values(int m, int n, const std::vector<double>& sv, unsigned seed) {
  auto p = random_orthogonal(m, seed);
  // A different seed for Q matters when m equals n: with the same one P and Q would be equal and
  // the product would always be symmetric.
  auto q = random_orthogonal(n, seed + 1);
  std::vector<double> a(static_cast<std::size_t>(m) * static_cast<std::size_t>(n), 0.0);
  MatView<double> A(a.data(), m), P(p.data(), m), Q(q.data(), n);
  // Sums one rank-one term per value, so a must start at zero. Here k picks a column of both P and
  // Q, so sv may have at most min(m, n) entries: the 10 x 6 case gives six and uses the first six
  // columns of P.
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= n; ++j)
      for (int k = 1; k <= static_cast<int>(sv.size()); ++k)
        A(i, j) += P(i, k) * sv[static_cast<std::size_t>(k - 1)] * Q(j, k);
  return a;
}

// The leading dimension nm serves u and v as well as a. Since v has n rows, nm must be at least
// max(m, n): the 4 x 7 case uses 7.
struct SvdCase {
  std::string what;
  int m, n, nm;
  std::vector<double> a;  // m x n, leading dimension m
};

std::vector<SvdCase> svd_cases() {
  std::vector<SvdCase> c;
  c.push_back({"random square", 6, 6, 6, random_entries(6, 6, 1)});
  c.push_back({"random tall, wider storage", 9, 5, 11, random_entries(9, 5, 2)});
  c.push_back({"random wide", 4, 7, 7, random_entries(4, 7, 3)});
  c.push_back({"random 40", 40, 40, 40, random_entries(40, 40, 4)});
  c.push_back({"one column", 5, 1, 5, random_entries(5, 1, 5)});
  {
    auto a = random_entries(8, 8, 6);
    MatView<double> A(a.data(), 8);
    // Scales entry (i, j) by 10^(-(i+j)/2), from 0.1 at (1, 1) down to 1e-8 at (8, 8).
    for (int i = 1; i <= 8; ++i)
      for (int j = 1; j <= 8; ++j) A(i, j) *= std::pow(10.0, -(i + j) / 2.0);
    c.push_back({"graded", 8, 8, 8, a});
  }
  c.push_back(
      {"nearly singular", 8, 8, 8, with_singular_values(8, 8, {1, 0.5, 0.3, 0.2, 0.1, 1e-9, 1e-13, 0}, 7)});
  // Within a group of equal values the vectors may be rotated freely, so these cases rest on the
  // residual and orthogonality checks.
  c.push_back({"repeated values", 7, 7, 7, with_singular_values(7, 7, {2, 2, 2, 1, 1, 0.5, 0.5}, 9)});
  c.push_back({"repeated, tall", 10, 6, 10, with_singular_values(10, 6, {3, 3, 1, 1, 1, 1e-3}, 11)});
  // Exact zeros and exact rank deficiency, where rotations of length 0 arise.
  c.push_back({"integer rank 2", 5, 5, 5, {1, 2, 3, 4, 5, 2, 4,  6, 8, 10, 1, 0, 1,
                                           0, 1, 3, 4, 7, 8, 11, 0, 0, 0,  0, 0}});
  // Read by columns, the diagonal is 1, 0, 2, 0, 3 and the entries just above it are all 1.
  c.push_back({"bidiagonal with zero diagonal", 5, 5, 5, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 2,
                                                          0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 3}});
  {
    auto a = random_entries(6, 6, 12);
    MatView<double> A(a.data(), 6);
    for (int i = 1; i <= 6; ++i) A(i, 2) = 0.0;
    for (int j = 1; j <= 6; ++j) A(4, j) = 0.0;
    c.push_back({"zero row and column", 6, 6, 6, a});
  }
  c.push_back({"zero matrix", 3, 3, 3, std::vector<double>(9, 0.0)});
  return c;
}

// The same matrix stored with leading dimension nm.
std::vector<double> stored(const SvdCase& c) {
  // Rows past m keep the fill of 77, so a routine that took padding for matrix entries would give
  // visibly wrong values. The 9 x 5 case has two such rows in each column.
  std::vector<double> s(static_cast<std::size_t>(c.nm) * static_cast<std::size_t>(c.n), 77.0);
  for (int j = 0; j < c.n; ++j)
    for (int i = 0; i < c.m; ++i)
      s[static_cast<std::size_t>(j * c.nm + i)] = c.a[static_cast<std::size_t>(j * c.m + i)];
  return s;
}

struct Reference {
  std::vector<double> s, u, vt;  // s descending; u m x r, vt r x n (r = min(m, n))
};

Reference dgesvd(const SvdCase& c) {
  const int r = std::min(c.m, c.n);
  Reference ref;
  // dgesvd destroys its input, so it gets a copy and the case stays usable.
  auto a = c.a;
  ref.s.resize(static_cast<std::size_t>(r));
  ref.u.resize(static_cast<std::size_t>(c.m * r));
  ref.vt.resize(static_cast<std::size_t>(r * c.n));
  std::vector<double> superb(static_cast<std::size_t>(std::max(1, r)));
  const int info = LAPACKE_dgesvd(LAPACK_COL_MAJOR, 'S', 'S', c.m, c.n, a.data(), c.m, ref.s.data(),
                                  ref.u.data(), c.m, ref.vt.data(), r, superb.data());
  // An ASSERT would not compile here, as it returns without a value.
  EXPECT_EQ(info, 0);
  return ref;
}

// The starting ierr of -1 is neither success nor an expected failure code, so a routine that
// forgot to set it is noticed.
struct Result {
  std::vector<double> w, u, v;
  int ierr = -1;
};

Result run_svd(const SvdCase& c, int matu, int matv) {
  Result r;
  auto a = stored(c);
  // The fills are marks: an entry of w left unwritten fails the non-negative check, and
  // VectorRequestsAndAliasing looks for -5 in a v that was not requested.
  r.w.assign(static_cast<std::size_t>(c.n), -1.0);
  r.u.assign(a.size(), -5.0);
  r.v.assign(a.size(), -5.0);
  std::vector<double> rv1(static_cast<std::size_t>(c.n));
  const auto a_before = a;
  svd(c.nm, c.m, c.n, a.data(), r.w.data(), matu, r.u.data(), matv, r.v.data(), r.ierr, rv1.data());
  // Comparing bytes covers the padding too and also works for the matrix with a NaN, which would
  // not equal itself under ==.
  EXPECT_EQ(std::memcmp(a.data(), a_before.data(), a.size() * sizeof(double)), 0) << "a changed";
  return r;
}

// Gives the largest difference in any one component, not a Euclidean length; sign is 1 or -1 and
// flips y.
double column_norm_diff(const double* x, const double* y, int len, double sign) {
  double d = 0.0;
  for (int i = 0; i < len; ++i) d = std::max(d, std::fabs(x[i] - sign * y[i]));
  return d;
}

void check_against_reference(const SvdCase& c) {
  const int m = c.m, n = c.n, nm = c.nm, r = std::min(m, n);
  const Reference ref = dgesvd(c);
  const Result got = run_svd(c, 1, 1);
  ASSERT_EQ(got.ierr, 0);
  const double smax = ref.s.empty() ? 0.0 : ref.s[0];
  // The allowance grows with the size and the largest value. For the zero matrix smax is 0, and
  // the floor of 1e-300 keeps the tolerance just above zero.
  const double tol = 8.0 * std::max(m, n) * std::ldexp(1.0, -52) * std::max(smax, 1e-300);
  const double orth_tol = 8.0 * std::max(m, n) * std::ldexp(1.0, -52);

  // Singular values: non-negative; sorted, they match the reference.
  std::vector<int> order(static_cast<std::size_t>(n));
  // w may come in any order, so order holds 1-based column numbers sorted by falling value. The
  // vector check below uses it again to find the column that belongs to the k-th reference value.
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    return got.w[static_cast<std::size_t>(x - 1)] > got.w[static_cast<std::size_t>(y - 1)];
  });
  for (int k = 0; k < n; ++k) {
    const double wk = got.w[static_cast<std::size_t>(order[static_cast<std::size_t>(k)] - 1)];
    EXPECT_GE(wk, 0.0);
    const double want = k < r ? ref.s[static_cast<std::size_t>(k)] : 0.0;  // wide: n - m zeros
    EXPECT_NEAR(wk, want, tol) << "value " << k + 1;
  }

  MatView<const double> A(c.a.data(), m), U(got.u.data(), nm), V(got.v.data(), nm);
  // A V = U W, and orthonormal columns (U only has n of them when m >= n).
  double resid = 0.0, vorth = 0.0, uorth = 0.0;
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= m; ++i) {
      double av = 0.0;
      for (int k = 1; k <= n; ++k) av += A(i, k) * V(k, j);
      resid = std::max(resid, std::fabs(av - U(i, j) * got.w[static_cast<std::size_t>(j - 1)]));
    }
    for (int l = 1; l <= n; ++l) {
      double vv = 0.0, uu = 0.0;
      for (int k = 1; k <= n; ++k) vv += V(k, j) * V(k, l);
      for (int k = 1; k <= m; ++k) uu += U(k, j) * U(k, l);
      vorth = std::max(vorth, std::fabs(vv - (j == l ? 1.0 : 0.0)));
      uorth = std::max(uorth, std::fabs(uu - (j == l ? 1.0 : 0.0)));
    }
  }
  EXPECT_LE(resid, tol);
  EXPECT_LE(vorth, orth_tol);
  // For a wide matrix the n columns of U have only m rows, so they cannot all be orthonormal.
  if (m >= n) {
    EXPECT_LE(uorth, orth_tol);
  }

  // Vectors of well separated values equal the reference's, up to one sign
  // shared by u and v.
  for (int k = 0; k < r; ++k) {
    const double sk = ref.s[static_cast<std::size_t>(k)];
    // The gap is the distance to the nearest other singular value. Rounding can turn a vector by
    // about tol / gap, so the bound below widens as the gap shrinks.
    double gap = kInf;
    if (k > 0) gap = std::min(gap, ref.s[static_cast<std::size_t>(k - 1)] - sk);
    if (k + 1 < r) gap = std::min(gap, sk - ref.s[static_cast<std::size_t>(k + 1)]);
    if (m != n) gap = std::min(gap, sk);  // the zero values of the longer side
    // In the nearly singular case tol is about 1.4e-14, so the limit is 1.4e-10: the value 1e-9 is
    // still compared, with a bound near 6e-5, while 1e-13 is skipped. A tiny sk is left out also
    // because the sign of u relative to v is then decided by rounding.
    if (gap < 1e4 * tol || sk < 1e4 * tol) continue;
    SCOPED_TRACE("vector " + std::to_string(k + 1));
    const int j = order[static_cast<std::size_t>(k)];
    std::vector<double> vref(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      // The reference keeps v as rows of vt with leading dimension r, so row k is gathered into a
      // contiguous vector.
      vref[static_cast<std::size_t>(i)] = ref.vt[static_cast<std::size_t>(i * r + k)];
    }
    const double* vj = &got.v[static_cast<std::size_t>((j - 1) * nm)];
    const double* uj = &got.u[static_cast<std::size_t>((j - 1) * nm)];
    double dot = 0.0;
    for (int i = 0; i < n; ++i) dot += vj[i] * vref[static_cast<std::size_t>(i)];
    // The sign is taken from v alone and then applied to u as well, so a result with only one of
    // the two flipped fails.
    const double sign = dot < 0 ? -1.0 : 1.0;
    const double bound = 4.0 * tol / gap + orth_tol;
    EXPECT_LE(column_norm_diff(vj, vref.data(), n, sign), bound);
    EXPECT_LE(column_norm_diff(uj, &ref.u[static_cast<std::size_t>(k * m)], m, sign), bound);
  }
}

class SvdReference : public ::testing::Test {
 protected:
  void SetUp() override { initmath(); }
  // Tests in one process share the global constants, so they are set again for whatever runs next.
  void TearDown() override { initmath(); }
};

TEST_F(SvdReference, AgreesWithLapack) {
  for (const auto& c : svd_cases()) {
    SCOPED_TRACE(c.what);
    check_against_reference(c);
  }
}

// Without the machine constants nothing is flushed; the iteration still
// converges to the same accuracy.
TEST_F(SvdReference, AgreesWithoutMachineConstants) {
  math = Math{};
  for (const auto& c : svd_cases()) {
    SCOPED_TRACE(c.what);
    check_against_reference(c);
  }
}

// The values do not depend on whether vectors are wanted; u may be the
// storage of a; v is left alone when not asked for.
TEST_F(SvdReference, VectorRequestsAndAliasing) {
  for (const auto& c : svd_cases()) {
    SCOPED_TRACE(c.what);
    const Result full = run_svd(c, 1, 1);
    // The request for v is 2 here, so a nonzero value other than 1 must also count as no.
    const Result bare = run_svd(c, 0, 2);
    // Equality is to the last bit: asking for vectors must not change the arithmetic that yields
    // the values.
    EXPECT_EQ(std::memcmp(full.w.data(), bare.w.data(), full.w.size() * sizeof(double)), 0);
    EXPECT_TRUE(std::all_of(bare.v.begin(), bare.v.end(), [](double x) { return x == -5.0; }));

    auto a = stored(c);
    std::vector<double> w(static_cast<std::size_t>(c.n)), v(a.size()), rv1(static_cast<std::size_t>(c.n));
    int ierr = -1;
    svd(c.nm, c.m, c.n, a.data(), w.data(), 1, a.data(), 1, v.data(), ierr, rv1.data());
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(std::memcmp(w.data(), full.w.data(), w.size() * sizeof(double)), 0);
    for (int j = 0; j < c.n; ++j)
      for (int i = 0; i < c.m; ++i) {
        // Only the first m rows are compared, because the padding started as 77 in a and as -5 in
        // full.u.
        const auto at = static_cast<std::size_t>(j * c.nm + i);
        EXPECT_EQ(a[at], full.u[at]);
      }
  }
}

TEST_F(SvdReference, DiagonalGivesAbsoluteValuesExactly) {
  const std::vector<double> diag = {3.5, -2.0, 0.0, -1e-30, 7.25};
  SvdCase c{"diagonal", 5, 5, 5, std::vector<double>(25, 0.0)};
  // Step 6 is one column of 5 plus one row, which walks down the diagonal.
  for (int i = 0; i < 5; ++i) c.a[static_cast<std::size_t>(i * 6)] = diag[static_cast<std::size_t>(i)];
  const Result r = run_svd(c, 1, 1);
  EXPECT_EQ(r.ierr, 0);
  // The values must stay in input order, unsorted, and -1e-30 must come back as 1e-30 even beside
  // 7.25.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(r.w[static_cast<std::size_t>(i)], std::fabs(diag[static_cast<std::size_t>(i)]));
}

// A value that cannot converge is reported; the routine returns at once.
TEST_F(SvdReference, NotANumberIsReportedAsNonConvergence) {
  SvdCase c{"nan", 3, 3, 3, random_entries(3, 3, 20)};
  // Index 4 is the middle entry, row 2 of column 2.
  c.a[4] = kNaN;
  const Result r = run_svd(c, 1, 1);
  // Asks for exactly 3, the order of the matrix, rather than any nonzero code.
  EXPECT_EQ(r.ierr, 3);
}

}  // namespace
