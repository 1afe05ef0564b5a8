/*
 * Checks a single-precision symmetric eigensolver against double-precision LAPACK. Test matrices
 * go through tred2, which reduces them to tridiagonal form, and then tql2, which turns that form
 * into eigenvalues and vectors; eigen is checked as the single call for 3 x 3 matrices. Results
 * are judged by residual, orthogonality and, where the eigenvalues are far enough apart, by the
 * vectors themselves. The routines depend on global constants that initmath must set first, and
 * calls expected to stop the program run in a child. Matrices are stored by columns, and MatView
 * indexes them from 1.
 */
#include "library/math/eigen.hpp"

#include <gtest/gtest.h>
#include <lapacke.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "library/base/matrix.hpp"
#include "library/math/mathconst.hpp"
#include "tests/support/child.hpp"

namespace {

using namespace zan::math;
using zan::MatView;

// The spacing of 4-byte floats just above 1, the unit in which the tolerances here are expressed.
const double kEps4 = std::ldexp(1.0, -23);

// Maps the 32-bit output to [-1, 1): 0 gives -1 and 2^31 gives 0.
double uniform(std::mt19937& g) { return static_cast<double>(g()) / 4294967296.0 * 2.0 - 1.0; }

// Takes Q from the QR factorisation of a random matrix. dgeqrf leaves Q as reflectors in q and
// tau, and dorgqr must follow to expand them into explicit columns.
std::vector<double> random_orthogonal(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::vector<double> q(static_cast<std::size_t>(n * n)), tau(static_cast<std::size_t>(n));
  for (auto& x : q) x = uniform(g);
  LAPACKE_dgeqrf(LAPACK_COL_MAJOR, n, n, q.data(), n, tau.data());
  LAPACKE_dorgqr(LAPACK_COL_MAJOR, n, n, n, q.data(), n, tau.data());
  return q;
}

// When unique_tridiagonal is false, the d and e of tred2 are not compared with LAPACK entry by
// entry; the check of Z^T A Z still applies.
struct EigenCase {
  std::string what;
  int n;
  std::vector<float> a;     // symmetric, n x n
  bool unique_tridiagonal;  // no negligible subdiagonal, so T is fixed up to signs
};

std::vector<float> to_float(const std::vector<double>& a) {
  std::vector<float> f(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) f[i] = static_cast<float>(a[i]);
  return f;
}

std::vector<float> random_symmetric(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::vector<double> a(static_cast<std::size_t>(n * n));
  MatView<double> A(a.data(), n);
  // One draw fills both mirrored entries, and equal doubles round to equal floats, so the result
  // is exactly symmetric.
  for (int j = 1; j <= n; ++j)
    for (int i = j; i <= n; ++i) A(i, j) = A(j, i) = uniform(g);
  return to_float(a);
}

// Q diag(lambda) Q^T, made exactly symmetric in 4-byte floats.
std::vector<float> with_eigenvalues(const std::vector<double>& lambda, unsigned seed) {
  const int n = static_cast<int>(lambda.size());
  auto q = random_orthogonal(n, seed);
  std::vector<double> a(static_cast<std::size_t>(n * n), 0.0);
  MatView<double> A(a.data(), n), Q(q.data(), n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += Q(i, k) * lambda[static_cast<std::size_t>(k - 1)] * Q(j, k);
      A(i, j) = A(j, i) = s;
    }
  return to_float(a);
}

// The order of the list matters: WiderStorageGivesTheSameBits picks its matrix by index.
std::vector<EigenCase> eigen_cases() {
  std::vector<EigenCase> c;
  c.push_back({"order 1", 1, {-2.5f}, true});
  c.push_back({"order 2", 2, {1.0f, 2.0f, 2.0f, -3.0f}, true});
  for (int n : {3, 5, 10, 40})
    c.push_back(
        {"random " + std::to_string(n), n, random_symmetric(n, 100u + static_cast<unsigned>(n)), true});
  {
    auto a = random_symmetric(8, 7);
    MatView<float> A(a.data(), 8);
    // The factor depends on i + j alone, which keeps the symmetry. It falls from 10^-0.5 at (1,1)
    // to 10^-4 at (8,8).
    for (int i = 1; i <= 8; ++i)
      for (int j = 1; j <= 8; ++j) A(i, j) *= std::pow(10.0f, -static_cast<float>(i + j) / 4.0f);
    c.push_back({"graded", 8, a, false});
  }
  // The values 1e-4, 1e-7 and 0 lie closer together than check_decomposition needs to compare
  // vectors, so theirs are judged by residual and orthogonality alone.
  c.push_back({"nearly singular", 6, with_eigenvalues({1, 0.5, -0.25, 1e-4, 1e-7, 0}, 8), false});
  c.push_back({"repeated and opposite", 7, with_eigenvalues({2, -2, 1, 1, 1, 0.5, -0.5}, 9), false});
  c.push_back({"diagonal", 4, {3, 0, 0, 0, 0, -5, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1}, false});
  return c;
}

double norm_max(const std::vector<float>& a) {
  double m = 0.0;
  for (float x : a) m = std::max(m, std::fabs(static_cast<double>(x)));
  return m;
}

struct Reference {
  std::vector<double> d, e;       // dsytrd (upper): diagonal, superdiagonal
  std::vector<double> lambda, z;  // dsyev: ascending values, vectors
};

Reference reference(const EigenCase& c) {
  const int n = c.n;
  Reference r;
  std::vector<double> a(c.a.begin(), c.a.end());
  r.d.resize(static_cast<std::size_t>(n));
  // Order 1 has no off-diagonal entry; the minimum size of 1 still gives LAPACK a real array.
  r.e.resize(static_cast<std::size_t>(std::max(n - 1, 1)));
  std::vector<double> tau(static_cast<std::size_t>(std::max(n - 1, 1)));
  // 'U' reduces from the last column upwards, which fixes the last column of Q as a unit vector.
  // 'L' would fix the first one instead and in general give a different tridiagonal matrix, not
  // comparable entry by entry.
  EXPECT_EQ(LAPACKE_dsytrd(LAPACK_COL_MAJOR, 'U', n, a.data(), n, r.d.data(), r.e.data(), tau.data()), 0);
  // Starts again from c.a because dsytrd has overwritten a; dsyev then replaces this copy with the
  // vectors.
  r.z.assign(c.a.begin(), c.a.end());
  r.lambda.resize(static_cast<std::size_t>(n));
  EXPECT_EQ(LAPACKE_dsyev(LAPACK_COL_MAJOR, 'V', 'U', n, r.z.data(), n, r.lambda.data()), 0);
  return r;
}

// Checks values and vectors (d, columns of z) of the matrix a against dsyev.
void check_decomposition(const std::vector<float>& a, int n, const Reference& ref,
                         const std::vector<float>& d, const std::vector<float>& z, double tol) {
  // Increasing magnitude, exactly as found.
  for (int i = 1; i < n; ++i)
    EXPECT_LE(std::fabs(d[static_cast<std::size_t>(i - 1)]), std::fabs(d[static_cast<std::size_t>(i)]))
        << "order at " << i;
  // The values as a set.
  std::vector<double> sorted(d.begin(), d.end());
  // d is ordered by magnitude but dsyev returns ascending values, so {1, 3, -5} has to become {-5,
  // 1, 3} before the comparison.
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < n; ++i)
    EXPECT_NEAR(sorted[static_cast<std::size_t>(i)], ref.lambda[static_cast<std::size_t>(i)], tol)
        << "value " << i;

  MatView<const float> A(a.data(), n), Z(z.data(), n);
  MatView<const double> R(ref.z.data(), n);
  // Unlike tol, this has no factor for the size of the matrix entries, because the vectors have
  // unit length whatever the scale of a.
  const double orth_tol = 8.0 * n * kEps4;
  for (int j = 1; j <= n; ++j) {
    SCOPED_TRACE("vector " + std::to_string(j));
    const double lj = d[static_cast<std::size_t>(j - 1)];
    double resid = 0.0;
    // Takes the largest component of A z - lambda z, summed in double so that the check adds
    // little rounding of its own.
    for (int i = 1; i <= n; ++i) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += static_cast<double>(A(i, k)) * Z(k, j);
      resid = std::max(resid, std::fabs(s - lj * Z(i, j)));
    }
    EXPECT_LE(resid, tol);
    for (int l = 1; l <= n; ++l) {
      double s = 0.0;
      for (int k = 1; k <= n; ++k) s += static_cast<double>(Z(k, j)) * Z(k, l);
      EXPECT_NEAR(s, j == l ? 1.0 : 0.0, orth_tol);
    }
    // Well separated: the reference's vector, up to its sign.
    int near = 0;
    // With n = 1 there is no other value, so the gap stays infinite and the vector is still
    // compared.
    double gap = std::numeric_limits<double>::infinity();
    for (int k = 1; k <= n; ++k)
      if (std::fabs(ref.lambda[static_cast<std::size_t>(k - 1)] - lj) <
          std::fabs(ref.lambda[static_cast<std::size_t>(near)] - lj))
        near = k - 1;
    // near counts from 0, hence the near + 1 when R is indexed below.
    for (int k = 0; k < n; ++k)
      if (k != near)
        gap = std::min(gap, std::fabs(ref.lambda[static_cast<std::size_t>(k)] -
                                      ref.lambda[static_cast<std::size_t>(near)]));
    // Vectors of nearly equal eigenvalues can rotate freely within their common space, so a
    // comparison with one particular reference vector would mean nothing.
    if (gap < 1e3 * tol) continue;
    double dot = 0.0;
    for (int k = 1; k <= n; ++k) dot += Z(k, j) * R(k, near + 1);
    const double sign = dot < 0 ? -1.0 : 1.0;
    double diff = 0.0;
    for (int k = 1; k <= n; ++k) diff = std::max(diff, std::fabs(Z(k, j) - sign * R(k, near + 1)));
    // An error of size tol in the matrix turns a vector by about tol / gap. After the test above,
    // the first term is at most 0.004.
    EXPECT_LE(diff, 4.0 * tol / gap + orth_tol);
  }
}

class EigenReference : public ::testing::Test {
 protected:
  // Without initmath, tred2, tql2 and eigen stop with an error, as MachineConstantsAreRequired
  // shows.
  void SetUp() override { initmath(); }
};

TEST_F(EigenReference, Tred2AndTql2AgreeWithLapack) {
  for (const auto& c : eigen_cases()) {
    SCOPED_TRACE(c.what);
    const int n = c.n;
    const auto un = static_cast<std::size_t>(n);
    const Reference ref = reference(c);
    const double tol = 8.0 * n * kEps4 * norm_max(c.a);

    std::vector<float> z = c.a, d(un), e(un);
    tred2(n, n, z.data(), d.data(), e.data());
    EXPECT_EQ(e[0], 0.0f);
    if (c.unique_tridiagonal) {
      for (int i = 0; i < n; ++i)
        EXPECT_NEAR(d[static_cast<std::size_t>(i)], ref.d[static_cast<std::size_t>(i)], tol) << "d " << i + 1;
      // e[i] couples rows i and i + 1 counted from 1, with e[0] unused, while LAPACK starts at the
      // first coupling; hence the shift by one. Signs depend on the choice of reflections, so
      // magnitudes are compared.
      for (int i = 1; i < n; ++i)
        EXPECT_NEAR(std::fabs(e[static_cast<std::size_t>(i)]),
                    std::fabs(ref.e[static_cast<std::size_t>(i - 1)]), tol)
            << "e " << i + 1;
    }
    // Z^T A Z is the tridiagonal form, Z orthogonal.
    {
      MatView<const float> A(c.a.data(), n), Z(z.data(), n);
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
          double s = 0.0;
          for (int k = 1; k <= n; ++k)
            for (int l = 1; l <= n; ++l) s += static_cast<double>(Z(k, i)) * A(k, l) * Z(l, j);
          double t = 0.0;
          if (i == j) t = d[static_cast<std::size_t>(i - 1)];
          // For example, T(3,2) and its mirror T(2,3) are both e[2].
          if (i == j + 1) t = e[static_cast<std::size_t>(i - 1)];
          if (j == i + 1) t = e[static_cast<std::size_t>(j - 1)];
          EXPECT_NEAR(s, t, tol) << "T(" << i << "," << j << ")";
        }
    }

    // tql2 alone on that tridiagonal form, against dsteqr on the same numbers.
    {
      // Works on copies, since tql2 overwrites its arguments and the full run further down still
      // needs d, e and z from tred2.
      std::vector<float> dt = d, et = e, zt(un * un, 0.0f);
      for (std::size_t i = 0; i < un; ++i) zt[i * un + i] = 1.0f;
      std::vector<double> dr(d.begin(), d.end()), er(un > 1 ? un - 1 : 1), zr(un * un);
      for (std::size_t i = 1; i < un; ++i) er[i - 1] = e[i];
      ASSERT_EQ(LAPACKE_dsteqr(LAPACK_COL_MAJOR, 'I', n, dr.data(), er.data(), zr.data(), n), 0);
      // Starts at -1, which is neither of the results 0 and 1 that these tests expect, so a flag
      // left unset is noticed.
      int ok = -1;
      tql2(n, n, dt.data(), et.data(), zt.data(), ok);
      EXPECT_EQ(ok, 1);
      std::vector<double> sorted(dt.begin(), dt.end());
      std::sort(sorted.begin(), sorted.end());
      for (std::size_t i = 0; i < un; ++i) EXPECT_NEAR(sorted[i], dr[i], tol) << "T value " << i + 1;
    }

    int ok = -1;
    // Passing the z of tred2 instead of an identity makes the result the vectors of the original
    // matrix rather than of its tridiagonal form.
    tql2(n, n, d.data(), e.data(), z.data(), ok);
    EXPECT_EQ(ok, 1);
    check_decomposition(c.a, n, ref, d, z, tol);
  }
}

TEST_F(EigenReference, WiderStorageGivesTheSameBits) {
  const auto c = eigen_cases()[3];
  ASSERT_EQ(c.what, "random 5");
  const int n = c.n, nm = 8;
  const auto un = static_cast<std::size_t>(n);
  std::vector<float> z = c.a, d(un), e(un);
  // Columns are 8 apart but only 5 rows are in use. The 99s in rows 6 to 8 must survive both
  // calls.
  std::vector<float> zw(static_cast<std::size_t>(nm * n), 99.0f), dw(un), ew(un);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      zw[static_cast<std::size_t>(j * nm + i)] = z[static_cast<std::size_t>(j * n + i)];
  int ok = 0, okw = 0;
  tred2(n, n, z.data(), d.data(), e.data());
  tql2(n, n, d.data(), e.data(), z.data(), ok);
  tred2(n, nm, zw.data(), dw.data(), ew.data());
  tql2(n, nm, dw.data(), ew.data(), zw.data(), okw);
  EXPECT_EQ(d, dw);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < nm; ++i)
      EXPECT_EQ(zw[static_cast<std::size_t>(j * nm + i)],
                i < n ? z[static_cast<std::size_t>(j * n + i)] : 99.0f);
}

TEST_F(EigenReference, Tql2OfOrderOneAndZero) {
  float d[1] = {4.5f}, e[1] = {7.0f}, z[1] = {-3.0f};
  int ok = -1;
  tql2(1, 1, d, e, z, ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(z[0], 1.0f);
  EXPECT_EQ(d[0], 4.5f);
  // Order 0 must change ok from the 1 left by the previous call to 0.
  tql2(0, 1, d, e, z, ok);
  EXPECT_EQ(ok, 0);
}

using M3 = std::array<float, 9>;

TEST_F(EigenReference, EigenOfADiagonalOrdersByMagnitude) {
  using V3 = std::array<float, 3>;
  // z is listed by columns: for {3, -5, 1} the smallest magnitude is 1, on the third axis, so the
  // first column is (0, 0, 1).
  struct Case {
    V3 diag, d;
    M3 z;
  } cases[] = {
      {{3, -5, 1}, {1, 3, -5}, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
      // Equal magnitudes keep the order in which they were found.
      {{3, -3, 1}, {1, 3, -3}, {0, 0, 1, 1, 0, 0, 0, 1, 0}},
      {{-2, 2, 2}, {-2, 2, 2}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.diag[0]);
    const M3 a = {c.diag[0], 0, 0, 0, c.diag[1], 0, 0, 0, c.diag[2]};
    M3 z{}, keep = a;
    V3 d{};
    eigen(a.data(), z.data(), d.data());
    EXPECT_EQ(a, keep);
    EXPECT_EQ(d, c.d);
    EXPECT_EQ(z, c.z);
  }
}

TEST_F(EigenReference, EigenAgreesWithLapack) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    EigenCase c{"3x3", 3, random_symmetric(3, seed), true};
    // Index 3 is entry (1,2) and index 1 its mirror (2,1).
    c.a[3] = std::nextafter(c.a[1], 2.0f);  // an asymmetry of one ulp is accepted
    M3 a{}, z{};
    std::copy(c.a.begin(), c.a.end(), a.begin());
    std::array<float, 3> d{};
    eigen(a.data(), z.data(), d.data());
    // Symmetry is restored for the reference and the checks; one ulp is far below their tolerance.
    c.a[3] = c.a[1];
    const Reference ref = reference(c);
    check_decomposition(c.a, 3, ref, std::vector<float>(d.begin(), d.end()),
                        std::vector<float>(z.begin(), z.end()), 8.0 * 3 * kEps4 * norm_max(c.a));
  }
  // Repeated values: an orthonormal basis of the eigenspace.
  EigenCase c{"repeated", 3, with_eigenvalues({2, 2, -1}, 5), false};
  M3 a{}, z{};
  std::copy(c.a.begin(), c.a.end(), a.begin());
  std::array<float, 3> d{};
  eigen(a.data(), z.data(), d.data());
  // The last factor is the largest eigenvalue magnitude, which bounds every entry of the matrix.
  // The two vectors for 2 skip the reference comparison because their gap is almost zero, while
  // the one for -1 has a gap of 3.
  check_decomposition(c.a, 3, reference(c), std::vector<float>(d.begin(), d.end()),
                      std::vector<float>(z.begin(), z.end()), 8.0 * 3 * kEps4 * 2.0);
}

TEST(EigenReports, SymmetryTest) {
  // The relative cases differ by 0.01 / 2000 = 5e-6, accepted, and 0.1 / 2000 = 5e-5, refused. An
  // absolute limit would also refuse the last pair, whose single ulp is an enormous number.
  struct Case {
    float a12, a21;
    bool accepted;
  } cases[] = {
      {0.0f, 1.0e-5f, true},                              // a difference of 0.00001 is allowed
      {0.5f, 0.500008f, true},   {0.0f, 1.0e-4f, false},  // 0.0001 is not
      {2000.0f, 2000.01f, true},                          // relative above magnitude 1
      {2000.0f, 2000.1f, false}, {-7e30f, std::nextafter(-7e30f, 0.0f), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a12) + " vs " + std::to_string(c.a21));
    for (int pair = 0; pair < 3; ++pair) {
      // A refusal ends the run with status 1, so each call gets its own child, which has to call
      // initmath because this test does not use the fixture.
      const auto r = zan::test::run_in_child([&] {
        initmath();
        M3 a = {1, 0, 0, 0, 2, 0, 0, 0, 3}, z{};
        // Entry (i, j) is at (j - 1) * 3 + i - 1, so (1,2) is at 3 and (2,1) at 1.
        const int ij[3][2] = {{3, 1}, {6, 2}, {7, 5}};  // (1,2), (1,3), (2,3) and mirrors
        a[static_cast<std::size_t>(ij[pair][0])] = c.a12;
        a[static_cast<std::size_t>(ij[pair][1])] = c.a21;
        std::array<float, 3> d{};
        eigen(a.data(), z.data(), d.data());
      });
      if (c.accepted) {
        EXPECT_EQ(r.status, 0) << r.out;
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.ends_with("\n Message:  EIGEN called with non-symmetric matrix!\n")) << r.out;
      }
    }
  }
}

TEST(EigenReports, MachineConstantsAreRequired) {
  // The inputs are otherwise valid, so the missing constants are the one reason to stop; the
  // matrix for eigen is symmetric and passes that test.
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {"tred2",
       [] {
         float z[4] = {1, 0, 0, 1}, d[2], e[2];
         tred2(2, 2, z, d, e);
       }},
      {"tql2",
       [] {
         float z[4] = {1, 0, 0, 1}, d[2] = {1, 2}, e[2] = {0, 0};
         int ok;
         tql2(2, 2, d, e, z, ok);
       }},
      {"eigen",
       [] {
         float a[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, z[9], d[3];
         eigen(a, z, d);
       }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    const auto r = zan::test::run_in_child([&] {
      // A default-constructed Math puts back the state before initmath, whatever ran earlier.
      math = Math{};
      call();
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with("\n Message:  Init Math was not called.\n")) << r.out;
  }
}

}  // namespace
