/*
 * Checks the matrix inversion, elimination, product and transpose kernels against values worked
 * out by hand or by multiplying back. Matrices are flat arrays stored column by column. The tests
 * of invert and unsymd share the global math, which initmath() fills and which elimination needs
 * before it can judge a pivot. Calls expected to end the process run through run_in_child, and the
 * parent then checks the exit status and the printed message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "library/base/matrix.hpp"
#include "library/base/process.hpp"
#include "library/math/invert.hpp"
#include "library/math/mathconst.hpp"
#include "library/math/matmul.hpp"
#include "tests/support/child.hpp"

namespace {

using namespace zan::math;

// The expected values are powers of two, so they are compared exactly; 2^-149 and 2^-1074 are the
// smallest subnormal float and double. The second call starts from a filled math and must give the
// same constants.
TEST(MachineConstants, HalvingFindsTheIeeeValues) {
  initmath();
  EXPECT_EQ(math.eps4, std::ldexp(1.0f, -23));
  EXPECT_EQ(math.eps8, std::ldexp(1.0, -52));
  EXPECT_EQ(math.tiny4, std::ldexp(1.0f, -149));
  EXPECT_EQ(math.tiny8, std::ldexp(1.0, -1074));
  Math before = math;
  initmath();
  EXPECT_EQ(math.eps8, before.eps8);
  EXPECT_EQ(math.tiny4, before.tiny4);
}

// Adding n puts the diagonal in [n - 1, n + 1), while the other entries of a row sum to at most n
// - 1 in size. The fixed seed makes a failure repeatable.
std::vector<double> random_matrix(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> a(static_cast<std::size_t>(n) * n);
  for (auto& x : a) x = u(g);
  for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i) * n + i] += n;  // well conditioned
  return a;
}

TEST(Invert, ProductWithTheInverseIsTheIdentity) {
  initmath();
  for (int n : {1, 2, 7, 40, 130}) {  // 130: more than the old fixed work vector held
    SCOPED_TRACE(n);
    auto a = random_matrix(n, 17u + static_cast<unsigned>(n));
    // The product below needs the original matrix, so it is copied in case invert works in place.
    auto keep = a;
    std::vector<double> ainv(a.size()), prod(a.size());
    invert(a.data(), ainv.data(), n, n);
    matmul8(keep.data(), n, n, ainv.data(), n, n, prod.data());
    zan::MatView<double> p(prod.data(), n);
    // The tolerance grows with the order because each element sums n rounded products: 1.3e-10 for
    // n = 130.
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) EXPECT_NEAR(p(i, j), i == j ? 1.0 : 0.0, 1e-12 * n);
  }
}

TEST(Invert, WorksOnALeadingBlock) {
  initmath();
  // 2 x 2 block of a 3 x 3 storage.
  std::vector<double> a = {4, 2, 99, 1, 3, 99, 99, 99, 99}, ainv(9, -7);
  // The arguments 3 and 2 are the storage rows and the block order, so the second column starts at
  // index 3. The block has rows (4 1) and (2 3) and determinant 10, which gives the inverse rows
  // (0.3 -0.1) and (-0.2 0.4).
  invert(a.data(), ainv.data(), 3, 2);
  EXPECT_NEAR(ainv[0], 0.3, 1e-15);
  EXPECT_NEAR(ainv[1], -0.2, 1e-15);
  EXPECT_NEAR(ainv[3], -0.1, 1e-15);
  EXPECT_NEAR(ainv[4], 0.4, 1e-15);
  EXPECT_EQ(ainv[2], -7);  // outside the block: untouched
}

TEST(Unsymd, PivotTiesGoToTheUpperRow) {
  initmath();
  // Column 1 has equal scaled sizes in rows 1 and 2: row 1 stays the pivot.
  std::vector<double> a = {1, 1, 2, -2};  // by columns: rows (1 2) and (1 -2)
  std::vector<double> work(2);
  int ierr = -1;
  unsymd(a.data(), 2, 2, work.data(), ierr);
  EXPECT_EQ(ierr, 0);
  // After the call work[0] holds the row chosen for the first pivot, counted from 1 and stored as
  // a double.
  EXPECT_EQ(work[0], 1.0);
  // A larger scaled size in row 2 moves it up.
  std::vector<double> b = {1, 3, 5, 1};  // rows (1 5) and (3 1)
  unsymd(b.data(), 2, 2, work.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(work[0], 2.0);
}

TEST(Invert, SingularMatricesAreInternalErrors) {
  initmath();
  struct Case {
    const char* what;
    std::vector<double> a;  // 3 x 3 by columns
  } cases[] = {
      {"zero row", {1, 0, 2, 3, 0, 1, 5, 0, 4}},
      {"equal rows", {1, 1, 2, 3, 3, 1, 5, 5, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = zan::test::run_in_child([&] {
      auto a = c.a;
      std::vector<double> ainv(9);
      invert(a.data(), ainv.data(), 3, 3);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(" Message:  INVERT called with singular matrix\n"), std::string::npos) << r.out;
  }
  // A first column of zeros offers no pivot. Unlike invert, unsymd returns here with ierr = 1, so
  // the child ends with 0; status 2 would mean another ierr.
  auto zero = [] {
    std::vector<double> a = {0, 0, 1, 1}, w(2);
    int ierr = 0;
    unsymd(a.data(), 2, 2, w.data(), ierr);
    if (ierr != 1) zan::terminate_process(2);
  };
  EXPECT_EQ(zan::test::run_in_child(zero).status, 0);
  // The pivot threshold is 8 eps of the row-scaled pivot: rows (1, 1) and
  // (1, 1 + d) leave the second pivot d / sqrt(2), about 0.707 d.
  struct Near {
    // In units of eps, 11 gives 7.78, below the threshold of 8, and 12 gives 8.49, above it.
    double d_in_eps;
    int ierr;
  } near[] = {{2, 1}, {11, 1}, {12, 0}, {64, 0}};
  for (const auto& c : near) {
    SCOPED_TRACE(c.d_in_eps);
    std::vector<double> a = {1, 1, 1, 1 + c.d_in_eps * math.eps8}, w(2);
    int ierr = -1;
    unsymd(a.data(), 2, 2, w.data(), ierr);
    EXPECT_EQ(ierr, c.ierr);
  }
}

TEST(Unsymd, RequiresTheMachineConstants) {
  auto r = zan::test::run_in_child([] {
    // The constants are cleared inside the child, so the parent's math stays filled for other
    // tests.
    math = Math{};
    std::vector<double> a = {1}, w(1);
    int ierr = 0;
    unsymd(a.data(), 1, 1, w.data(), ierr);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(" Message:  Init Math was not called.\n"), std::string::npos);
}

TEST(Matmul, SumsInIncreasingOrderInTheirOwnPrecision) {
  // 1 x 3 row times 3 x 2: the sum (1e8 + 1) - 1e8 shows the order in float.
  std::vector<float> a = {1e8f, 1.0f, -1e8f};
  std::vector<float> b = {1, 1, 1, 2, 0, 1};
  std::vector<float> c(2);
  matmul(a.data(), 1, 3, b.data(), 3, 2, c.data());
  // Floats near 1e8 are 8 apart, so adding 1 is lost and the sum is 0. Summing in double, or
  // cancelling the large terms first, would give 1.
  EXPECT_EQ(c[0], ((1e8f + 1.0f) - 1e8f));
  EXPECT_EQ(c[1], 2e8f + 0.0f - 1e8f);
  std::vector<double> a8 = {1e16, 1.0, -1e16}, b8 = {1, 1, 1}, c8(1);
  matmul8(a8.data(), 1, 3, b8.data(), 3, 1, c8.data());
  EXPECT_EQ(c8[0], (1e16 + 1.0) - 1e16);
}

TEST(Matmul, InconsistentDimensionsAreInternalErrors) {
  auto r = zan::test::run_in_child([] {
    std::vector<double> a(4), b(4), c(4);
    // The 0 columns of the first factor do not match the 2 rows of the second; the float case
    // below pairs 3 with 2.
    matmul8(a.data(), 2, 0, b.data(), 2, 2, c.data());
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(" Message:  Inconsistent dimensions in MATMUL8!\n"), std::string::npos);
  auto r4 = zan::test::run_in_child([] {
    std::vector<float> a(6), b(6), c(6);
    matmul(a.data(), 2, 3, b.data(), 2, 3, c.data());
  });
  EXPECT_EQ(r4.status, 1);
  EXPECT_NE(r4.out.find(" Message:  Inconsistent dimensions in MATMUL!\n"), std::string::npos);
}

TEST(Transpose, SwapsIndices) {
  std::vector<double> a = {1, 2, 3, 4, 5, 6}, b(6);  // 2 x 3 by columns
  transpose8(a.data(), b.data(), 2, 3);
  EXPECT_EQ(b, (std::vector<double>{1, 3, 5, 2, 4, 6}));
  std::vector<float> af = {1, 2, 3, 4, 5, 6}, bf(6);
  transpose(af.data(), bf.data(), 3, 2);
  EXPECT_EQ(bf, (std::vector<float>{1, 4, 2, 5, 3, 6}));
}

}  // namespace
