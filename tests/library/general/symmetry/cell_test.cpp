/*
 * Checks the setup of a unit cell and the coordinate conversions that depend on it, against values
 * worked in double from the cell's lengths and angles. The tests share one global, crystal: celmak
 * fills its matrices, set_grid its grid counts, and the conversions run on that state, so a test
 * that needs a known state resets it first and sets the cell or grid afterwards. Calls that end
 * the process run in a child, whose output and status are compared with those of a second child
 * that issues the expected report.
 */
#include "library/general/symmetry/cell.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/report.hpp"
#include "tests/support/child.hpp"

namespace zan::sym {
namespace {

using test::run_in_child;

// A process-ending call must produce exactly what the named report produces
// with the given message, and end with its status.
void expect_ends_like(const std::function<void()>& call, const std::function<void()>& report) {
  // The status is also held to the literal 1 below, since comparing the two children alone would
  // accept whatever status they shared.
  const auto got = run_in_child(call);
  const auto want = run_in_child(report);
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.out, want.out);
  EXPECT_EQ(got.err, want.err);
}
void expect_errmes(const std::function<void()>& call, const std::string& msg) {
  SCOPED_TRACE(msg);
  expect_ends_like(call, [msg] { diag::errmes(msg); });
}
void expect_internal(const std::function<void()>& call, const std::string& msg) {
  SCOPED_TRACE(msg);
  expect_ends_like(call, [msg] { diag::internalerror(msg); });
}

// Puts the global back to its defaults: no cell, no grid and grid counts of -9999. Without it a
// test that expects a missing cell or grid could find the one an earlier test left behind.
void reset_crystal() { crystal = Crystal{}; }

// Writes the fields directly and checks nothing, which lets a test store a count of 0 or -4 as if
// a grid had been given.
void set_grid(int nx, int ny, int nz) {
  crystal.gridset = 1;
  crystal.grid = {nx, ny, nz};
}

struct Cell {
  const char* name;
  double a, b, c, al, be, ga;
};

const Cell cells[] = {
    {"triclinic", 7.1, 9.3, 11.7, 81.2, 104.5, 97.3},
    {"monoclinic", 12.0, 6.5, 15.25, 90.0, 113.4, 90.0},
    {"hexagonal", 20.0, 20.0, 35.5, 90.0, 90.0, 120.0},
};

constexpr double deg = 3.14159265358979323846 / 180.0;

using M3 = std::array<std::array<double, 3>, 3>;  // [row][col]

// Full matrices from the packed triangles, in double.
M3 lower_of(const std::array<float, 6>& t) { return {{{t[0], 0, 0}, {t[1], t[2], 0}, {t[3], t[4], t[5]}}}; }
// The same six slots mean different elements in the two packings: slot 3 is row 1, column 1 here
// but row 2, column 0 in lower_of. bmat and binv are read with this one, cmat and cinv with the
// other.
M3 upper_of(const std::array<float, 6>& t) { return {{{t[0], t[1], t[2]}, {0, t[3], t[4]}, {0, 0, t[5]}}}; }
M3 mul(const M3& x, const M3& y) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += x[i][k] * y[k][j];
  return r;
}
void expect_identity(const M3& m, double tol) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], i == j ? 1.0 : 0.0, tol) << i << "," << j;
}

// Gives each test a crystal built from its parameter, and a grid. The grid comes last because the
// reset would wipe it, and its three counts differ so that axes taken in the wrong order change
// the result.
class CellTest : public ::testing::TestWithParam<Cell> {
 protected:
  void SetUp() override {
    reset_crystal();
    const Cell& p = GetParam();
    celmak(float(p.a), float(p.b), float(p.c), float(p.al), float(p.be), float(p.ga));
    set_grid(60, 48, 90);
  }
};

TEST_P(CellTest, BInverseIsTheScaleMatrixOfThePdbConvention) {
  const Cell& p = GetParam();
  const double ca = std::cos(p.al * deg), cb = std::cos(p.be * deg), cg = std::cos(p.ga * deg);
  const double sg = std::sin(p.ga * deg);
  // Volume from lengths and cosines. For the hexagonal cell ca and cb vanish and cg is -0.5, so
  // the root is sqrt(0.75) = 0.866 and v is 14200 * 0.866, about 12298.
  const double v = p.a * p.b * p.c * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  // SCALE rows as published: a along X, b in the XY plane.
  const double scale[6] = {
      1 / p.a,
      -cg / (p.a * sg),
      (ca * cg - cb) * p.b * p.c / (v * sg),
      1 / (p.b * sg),
      (cb * cg - ca) * p.a * p.c / (v * sg),
      p.a * p.b * sg / v,
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // The added 1/a keeps the tolerance above zero for elements that are zero or nearly so, such
    // as the second one when gamma is 90.
    EXPECT_NEAR(crystal.binv[i], scale[i], 2e-6 * (std::abs(scale[i]) + 1 / p.a));
  }
  EXPECT_NEAR(crystal.cellvol, v, 1e-5 * v);
  // binv is already pinned to the formulas, so this product pins bmat as its inverse without a
  // second set of them.
  expect_identity(mul(upper_of(crystal.bmat), upper_of(crystal.binv)), 1e-5);
}

TEST_P(CellTest, CMatricesHaveTheCellsGeometry) {
  const Cell& p = GetParam();
  const M3 m = lower_of(crystal.cmat);
  // Column j is where a unit step along cell axis j lands in the orthogonal system, so its length
  // must be that axis's length, and dot products of columns must give the cell angles.
  auto column = [&](int j) { return std::array<double, 3>{m[0][j], m[1][j], m[2][j]}; };
  auto dot = [](const std::array<double, 3>& x, const std::array<double, 3>& y) {
    return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
  };
  const auto ea = column(0), eb = column(1), ec = column(2);
  EXPECT_NEAR(std::sqrt(dot(ea, ea)), p.a, 1e-5 * p.a);
  EXPECT_NEAR(std::sqrt(dot(eb, eb)), p.b, 1e-5 * p.b);
  EXPECT_NEAR(std::sqrt(dot(ec, ec)), p.c, 1e-5 * p.c);
  EXPECT_NEAR(dot(eb, ec) / (p.b * p.c), std::cos(p.al * deg), 1e-6);
  EXPECT_NEAR(dot(ea, ec) / (p.a * p.c), std::cos(p.be * deg), 1e-6);
  EXPECT_NEAR(dot(ea, eb) / (p.a * p.b), std::cos(p.ga * deg), 1e-6);
  // c along Z, b in the YZ plane.
  EXPECT_EQ(ec[0], 0.0);
  EXPECT_EQ(ec[1], 0.0);
  EXPECT_EQ(eb[0], 0.0);
  expect_identity(mul(lower_of(crystal.cinv), m), 1e-5);
}

TEST_P(CellTest, ResolutionTermIsQuarterOfInverseSquaredSpacing) {
  const Cell& p = GetParam();
  const double ca = std::cos(p.al * deg), cb = std::cos(p.be * deg), cg = std::cos(p.ga * deg);
  // The metric tensor: element i,j is the dot product of axes i and j. Its inverse gives 1/d
  // squared straight from the indices of a reflection, with no use of the library's matrices.
  const double g[3][3] = {{p.a * p.a, p.a * p.b * cg, p.a * p.c * cb},
                          {p.a * p.b * cg, p.b * p.b, p.b * p.c * ca},
                          {p.a * p.c * cb, p.b * p.c * ca, p.c * p.c}};
  // The reciprocal metric as the inverse of the metric, by cofactors.
  double gi[3][3];
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                     g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices carry the cofactor signs by themselves: for i = 0, j = 1 they are rows 2, 0
      // and columns 1, 2, giving g21*g02 - g22*g01, already the negated minor. Taking rows from j
      // and columns from i is the transpose an inverse needs.
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      gi[i][j] = (g[r0][c0] * g[r1][c1] - g[r0][c1] * g[r1][c0]) / det;
    }
  const int hkl[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {-2, 3, 5}, {4, -1, -3}};
  for (const auto& r : hkl) {
    double q = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q += r[i] * gi[i][j] * r[j];
    SCOPED_TRACE(testing::Message() << r[0] << " " << r[1] << " " << r[2]);
    EXPECT_NEAR(getrsl(r[0], r[1], r[2]), q / 4, 1e-5 * q / 4);
  }
  // Six packed elements, the upper triangle by rows. The off-diagonal ones borrow the tolerance of
  // a diagonal element because they can be zero.
  const float* rg = crystal.rgmet.data();
  EXPECT_NEAR(rg[0], gi[0][0], 1e-5 * gi[0][0]);
  EXPECT_NEAR(rg[1], gi[0][1], 1e-5 * gi[0][0]);
  EXPECT_NEAR(rg[2], gi[0][2], 1e-5 * gi[0][0]);
  EXPECT_NEAR(rg[3], gi[1][1], 1e-5 * gi[1][1]);
  EXPECT_NEAR(rg[4], gi[1][2], 1e-5 * gi[1][1]);
  EXPECT_NEAR(rg[5], gi[2][2], 1e-5 * gi[2][2]);
}

// Every pair of systems a conversion supports, each way, in either case.
TEST_P(CellTest, PointsAndGradientsSurviveEveryRoundTrip) {
  const char point_codes[] = {' ', 'G', 'g', 'B', 'b', 'C', 'c'};
  // B is left out because fixgrd refuses it as an invalid argument, in either case of the letter.
  const char grad_codes[] = {' ', 'G', 'g', 'C', 'c'};
  const std::array<float, 3> start = {0.137f, -0.42f, 0.871f};
  for (char from : point_codes)
    for (char to : point_codes) {
      SCOPED_TRACE(std::string("point '") + from + "' -> '" + to + "'");
      std::array<float, 3> x = start;
      fixcor(x, ' ', from);
      const std::array<float, 3> in_from = x;
      fixcor(x, from, to);
      fixcor(x, to, from);
      // The added 1 gives small coordinates a floor of 2e-5, while large ones scale: 0.871 along a
      // grid of 90 is 78.39 and may be off by about 0.0016.
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], in_from[i], 2e-5 * (std::abs(in_from[i]) + 1));
    }
  // A gradient and a displacement meet in a product that no change of
  // system may alter; a missing transpose would.
  const std::array<float, 3> grad = {3.5f, -1.25f, 0.75f}, step = {0.01f, 0.02f, -0.015f};
  for (char sys : grad_codes) {
    SCOPED_TRACE(std::string("gradient in '") + sys + "'");
    std::array<float, 3> g = grad, d = step, o = {0, 0, 0};
    fixgrd(g, ' ', sys);
    fixcor(d, ' ', sys);
    // Converting the origin too and subtracting it cancels any constant shift, leaving the linear
    // part that a displacement follows.
    fixcor(o, ' ', sys);
    double frac = 0, conv = 0;
    for (int i = 0; i < 3; ++i) {
      frac += double(grad[i]) * step[i];
      conv += double(g[i]) * (double(d[i]) - o[i]);
    }
    // In fractional terms the sum is 0.035 - 0.025 - 0.01125 = -0.00125, and it must come out the
    // same in each system.
    EXPECT_NEAR(conv, frac, 1e-6);
    for (char back : grad_codes) {
      std::array<float, 3> h = g;
      fixgrd(h, sys, back);
      fixgrd(h, back, sys);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(h[i], g[i], 2e-5 * (std::abs(g[i]) + 1));
    }
  }
}

TEST_P(CellTest, MatricesAndCurvaturesActAsInTheirSystem) {
  // A linear map in fractional coordinates, carried to another system, must
  // map the converted point to the converted image.
  const std::array<float, 9> map = {0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.2f, 0.1f, 1.0f};
  const std::array<float, 3> x = {0.3f, 0.1f, 0.6f};
  std::array<float, 3> y{};
  // The nine numbers are stored by columns, so row i uses elements i, 3 + i and 6 + i. Here y
  // becomes (0.02, 0.36, 0.6); the first is 0.2 * 0.6 - 0.1.
  for (int i = 0; i < 3; ++i) y[i] = map[i] * x[0] + map[3 + i] * x[1] + map[6 + i] * x[2];
  for (char sys : {'B', 'b', 'C', 'c'}) {
    SCOPED_TRACE(std::string("matrix in '") + sys + "'");
    std::array<float, 9> m = map;
    fixmat(m, ' ', sys);
    std::array<float, 3> xs = x, ys = y;
    fixcor(xs, ' ', sys);
    fixcor(ys, ' ', sys);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(m[i] * xs[0] + m[3 + i] * xs[1] + m[6 + i] * xs[2], ys[i], 1e-4);
    std::array<float, 9> back = m;
    fixmat(back, sys, ' ');
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(back[i], map[i], 2e-5);
    for (char other : {'B', 'C'}) {
      std::array<float, 9> w = m;
      fixmat(w, sys, other);
      fixmat(w, other, sys);
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(w[i], m[i], 1e-4);
    }
  }

  // F = 1/2 x'Hx + p4 h4'x + p5 h5'x + ...: the gradient by x at a point,
  // converted as a gradient, must equal the converted curvature times the
  // converted point, plus the converted mixed columns times the scalars.
  // Record by diagonals: xx yy zz 44 55 | xy yz z4 45 | xz y4 z5 | x4 y5 | x5.
  const std::array<float, 15> crv = {4.0f, 3.0f, 5.0f,  7.0f, 9.0f, 0.5f,  -0.7f, 0.3f,
                                     0.2f, 1.1f, -0.4f, 0.6f, 0.8f, -0.9f, 0.25f};
  const float p4 = 0.7f, p5 = -1.3f;
  auto gradient = [&](const std::array<float, 15>& r, const std::array<float, 3>& q) {
    const float h[3][3] = {{r[0], r[5], r[9]}, {r[5], r[1], r[6]}, {r[9], r[6], r[2]}};
    // The mixed columns in x, y, z order sit at 12, 10, 7 for the first scalar and 14, 13, 11 for
    // the second, because the record runs along diagonals.
    const float h4[3] = {r[12], r[10], r[7]}, h5[3] = {r[14], r[13], r[11]};
    std::array<float, 3> g{};
    for (int i = 0; i < 3; ++i)
      g[i] = h[i][0] * q[0] + h[i][1] * q[1] + h[i][2] * q[2] + h4[i] * p4 + h5[i] * p5;
    return g;
  };
  // The expected values start from fractional coordinates whichever code is passed, since for a
  // curvature grid units count as fractional.
  for (char from : {' ', 'G', 'g'}) {
    SCOPED_TRACE(std::string("curvature from '") + from + "'");
    std::array<float, 15> r = crv;
    fixcrv(r, from, 'C');
    std::array<float, 3> g = gradient(crv, x), xc = x;
    fixgrd(g, ' ', 'C');
    fixcor(xc, ' ', 'C');
    const std::array<float, 3> gc = gradient(r, xc);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(gc[i], g[i], 1e-4 * (std::abs(g[i]) + 1));
    for (int i : {3, 4, 8}) EXPECT_EQ(r[i], crv[i]) << i;  // scalar-scalar terms stay
  }
}

// A cell shows as its name, in a failure and in the test listing.
void PrintTo(const Cell& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Cells, CellTest, ::testing::ValuesIn(cells),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Celmak, CubicCell) {
  reset_crystal();
  celmak(10, 10, 10, 90, 90, 90);
  EXPECT_EQ(crystal.cellset, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(crystal.rcell[i], 0.1f);
    EXPECT_NEAR(crystal.rcell[3 + i], 0.0f, 1e-7);
  }
  EXPECT_FLOAT_EQ(crystal.cellvol, 1000.0f);
  // Diagonal 10 in both packings: lower by rows, upper by rows.
  const float lower_diag[6] = {10, 0, 10, 0, 0, 10}, upper_diag[6] = {10, 0, 0, 10, 0, 10};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(crystal.cmat[i], lower_diag[i], 1e-5) << i;
    EXPECT_NEAR(crystal.bmat[i], upper_diag[i], 1e-5) << i;
  }
  // With a spacing of 10 this is 1 / (4 * 100).
  EXPECT_FLOAT_EQ(getrsl(1, 0, 0), 0.0025f);
}

TEST(Celmak, StartsWithNoCellAndNoGrid) {
  const Crystal fresh;
  EXPECT_EQ(fresh.cellset, 0);
  EXPECT_EQ(fresh.gridset, 0);
  for (float v : fresh.cell) EXPECT_EQ(v, 0.0f);
  for (float v : fresh.cinv) EXPECT_EQ(v, 0.0f);
  for (int n : fresh.grid) EXPECT_EQ(n, -9999);
}

TEST(Celmak, RefusesCellsThatCannotExist) {
  const float nan = std::nanf("");
  const float inf = HUGE_VALF;
  struct Case {
    std::array<float, 6> cell;
    std::string msg;
  };
  const std::string len = " axis is defined to be less than zero.  This is impossible.";
  // Beta brings its own trailing space in the table below, matching the five letters of Alpha and
  // Gamma, so its message has two spaces there.
  const std::string ang = " cell angle is illegal.  Angles must lie between zero and 180 degrees.";
  const std::string set = "The cell angles are illegal.  No cell can have these three angles together.";
  const std::string huge =
      "The cell lengths are too small or too large.  The cell's matrices cannot be represented.";
  // The angle triples are legal one by one but leave no volume: 60, 60, 150 makes the term under
  // the volume's root about -0.68, and three of 120 make it 1 - 0.75 - 0.25 = 0. The extreme
  // lengths are positive and finite yet lead out of float's range: 3e19 squared is 9e38, above
  // about 3.4e38, and 5e-16 cubed is 1.25e-46, which rounds to 0.
  const Case cases[] = {
      {{0, 10, 10, 90, 90, 90}, "The cell length for the a" + len},
      {{10, -1, 10, 90, 90, 90}, "The cell length for the b" + len},
      {{10, 10, 0, 90, 90, 90}, "The cell length for the c" + len},
      {{nan, 10, 10, 90, 90, 90},
       "The cell length for the a axis is not a finite number.  This is impossible."},
      {{10, 10, inf, 90, 90, 90},
       "The cell length for the c axis is not a finite number.  This is impossible."},
      {{10, 10, 10, 0, 90, 90}, "The Alpha" + ang},
      {{10, 10, 10, 90, 180, 90}, "The Beta " + ang},
      {{10, 10, 10, 90, 90, 200}, "The Gamma" + ang},
      {{10, 10, 10, 90, nan, 90}, "The Beta " + ang},
      {{10, 10, 10, 60, 60, 150}, set},
      {{10, 10, 10, 120, 120, 120}, set},
      {{1e-40f, 10, 10, 90, 90, 90}, huge},
      {{10, 1e-20f, 10, 90, 90, 90}, huge},
      {{1e30f, 1e30f, 1e30f, 90, 90, 90}, huge},
      {{10, 10, 3e19f, 90, 90, 90}, huge},
      {{5e-16f, 5e-16f, 5e-16f, 90, 90, 90}, huge},  // every matrix finite, the volume 0
  };
  for (const Case& c : cases) {
    expect_errmes([&] { celmak(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]); }, c.msg);
  }
}

TEST(Clrrsl, ResetsTheResolutionSettings) {
  // Values unlike the cleared ones, so that a field clrrsl left alone would show.
  crystal.rslint1 = 3;
  crystal.rslflt1 = 1.5f;
  crystal.rslflt2 = 2.5f;
  crystal.rslint2 = 4;
  crystal.rslflt3 = 0.5f;
  clrrsl();
  EXPECT_EQ(crystal.rslint1, 0);
  EXPECT_EQ(crystal.rslflt1, -9999.0f);
  EXPECT_EQ(crystal.rslflt2, -9999.0f);
  EXPECT_EQ(crystal.rslint2, 0);
  EXPECT_EQ(crystal.rslflt3, -9999.0f);
}

TEST(Fixcor, GridUnitsInEitherCase) {
  reset_crystal();
  set_grid(100, 50, 25);
  std::array<float, 3> x = {0.5f, 0.5f, 0.5f};
  fixcor(x, ' ', 'G');
  // The products are exact in float, so exact equality can be asked. 12.5 shows that positions are
  // not rounded to whole grid points.
  EXPECT_EQ(x, (std::array<float, 3>{50.0f, 25.0f, 12.5f}));
  fixcor(x, 'g', ' ');
  EXPECT_EQ(x, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
}

TEST(Fixcor, EqualCodesNeedNoCellOrGrid) {
  // Leaves neither cell nor grid, so a conversion that required one would end the process with a
  // report instead of returning.
  reset_crystal();
  std::array<float, 3> x = {1, 2, 3};
  for (auto [from, to] : {std::pair{'C', 'c'}, {'B', 'B'}, {'G', 'g'}, {' ', ' '}}) fixcor(x, from, to);
  std::array<float, 3> g = {1, 2, 3};
  fixgrd(g, 'c', 'C');
  std::array<float, 9> m = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  fixmat(m, 'C', 'c');
  fixmat(m, 'G', ' ');  // grid units count as fractional for a matrix
  std::array<float, 15> r{};
  r[0] = 5;
  fixcrv(r, 'G', ' ');
  EXPECT_EQ(x, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(g, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(m, (std::array<float, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(r[0], 5.0f);
}

TEST(Fixcor, MonoclinicCartesianSystemsDiffer) {
  reset_crystal();
  celmak(12.0f, 6.5f, 15.25f, 90.0f, 113.4f, 90.0f);
  std::array<float, 3> x = {0.25f, 0.5f, 0.75f};
  fixcor(x, ' ', 'C');
  const auto c = x;
  fixcor(x, 'C', 'B');
  const auto b = x;
  fixcor(x, 'B', ' ');
  // With beta at 113.4 the a and c axes are not perpendicular, so c along Z and a along X cannot
  // both hold: x is about 2.75 in one system and -1.54 in the other. y is left out because b lies
  // along Y in both.
  EXPECT_GT(std::abs(c[0] - b[0]) + std::abs(c[2] - b[2]), 1.0f);
  EXPECT_NEAR(x[0], 0.25f, 1e-6);
  EXPECT_NEAR(x[1], 0.5f, 1e-6);
  EXPECT_NEAR(x[2], 0.75f, 1e-6);
}

TEST(Fixmat, IdentityStaysIdentity) {
  reset_crystal();
  celmak(7.1f, 9.3f, 11.7f, 81.2f, 104.5f, 97.3f);
  const char codes[] = {' ', 'G', 'B', 'C', 'b', 'c'};
  for (char from : codes)
    for (char to : codes) {
      std::array<float, 9> m = {1, 0, 0, 0, 1, 0, 0, 0, 1};
      fixmat(m, from, to);
      // Elements 0, 4 and 8 are the diagonal. A change of system cancels with its inverse around
      // an identity, while a mismatched pair of matrices would leave something else.
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-6) << from << to;
    }
}

TEST(Conversions, EndWithTheirReports) {
  std::array<float, 3> x{};
  std::array<float, 9> m{};
  std::array<float, 15> r{};
  const auto no_cell = [] { reset_crystal(); };
  const auto with_cell = [] {
    reset_crystal();
    celmak(10, 11, 12, 90, 95, 90);
  };
  const auto zero_b_grid = [] {
    reset_crystal();
    set_grid(10, 0, 10);
  };
  const auto negative_c_grid = [] {
    reset_crystal();
    set_grid(10, 10, -4);
  };
  // state prepares the global and call makes the failing conversion. internal picks the report
  // expected: true for codes the function rejects, false for a missing card or a bad count.
  struct Case {
    const char* what;
    std::function<void()> state, call;
    bool internal;
    std::string msg;
  };
  const std::string fm = " This program has attempted to convert a matrix ";
  const std::string bad_grid = " axis is not positive.  A GRID card with positive counts is required.";
  const std::string not_impl = "Not all coordinate systems are implemented in FIXCRV.";
  // The bad-code cases run with a cell set, so a missing cell cannot be the cause. 'Q' to 'Q'
  // shows that codes are validated before equal ones are taken as nothing to do, and a lower-case
  // x is reported as X.
  const Case cases[] = {
      {"cor bad from", with_cell, [&] { fixcor(x, 'X', ' '); }, true,
       "FIXCOR called with invalid arguments!"},
      {"cor bad equal", with_cell, [&] { fixcor(x, 'Q', 'Q'); }, true,
       "FIXCOR called with invalid arguments!"},
      {"grd B", with_cell, [&] { fixgrd(x, ' ', 'B'); }, true, "FIXGRD called with invalid arguments!"},
      {"grd b", with_cell, [&] { fixgrd(x, 'b', 'C'); }, true, "FIXGRD called with invalid arguments!"},
      {"mat from", with_cell, [&] { fixmat(m, 'x', ' '); }, true,
       fm + "from a coordinate system unrecognized by FIXMAT (X)."},
      {"mat to", with_cell, [&] { fixmat(m, 'C', '?'); }, true,
       fm + "to a coordinate system unrecognized by FIXMAT (?)."},
      {"crv bad", with_cell, [&] { fixcrv(r, 'Z', 'Z'); }, true, "FIXCRV called with invalid arguments!"},
      {"crv to B", with_cell, [&] { fixcrv(r, ' ', 'B'); }, true, not_impl},
      {"crv from C", with_cell, [&] { fixcrv(r, 'c', ' '); }, true, not_impl},
      {"cor no cell", no_cell, [&] { fixcor(x, ' ', 'c'); }, false, "CELL card required."},
      {"cor no cell B", no_cell, [&] { fixcor(x, 'B', ' '); }, false, "CELL card required."},
      {"grd no cell", no_cell, [&] { fixgrd(x, 'C', ' '); }, false, "CELL card required."},
      {"cor no grid", with_cell, [&] { fixcor(x, 'C', 'G'); }, false, "GRID card required."},
      {"grd no grid", no_cell, [&] { fixgrd(x, 'g', ' '); }, false, "GRID card required."},
      {"cor zero grid", zero_b_grid, [&] { fixcor(x, ' ', 'G'); }, false,
       "The grid count along the b" + bad_grid},
      {"grd negative grid", negative_c_grid, [&] { fixgrd(x, 'G', ' '); }, false,
       "The grid count along the c" + bad_grid},
      {"mat no cell", no_cell, [&] { fixmat(m, ' ', 'B'); }, false, "A CELL card must be given."},
      {"crv no cell", no_cell, [&] { fixcrv(r, ' ', 'C'); }, false, "A CELL card must be given."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // State and call go together inside the child, so each case starts from its own reset whatever
    // earlier tests left.
    const auto call = [&] {
      c.state();
      c.call();
    };
    if (c.internal)
      expect_internal(call, c.msg);
    else
      expect_errmes(call, c.msg);
  }
  // Holds the expected texts to their exact length, spaces included: 48 characters of fm plus 52,
  // or plus 50 with the shorter "to".
  EXPECT_EQ((fm + "from a coordinate system unrecognized by FIXMAT (X).").size(), 100u);
  EXPECT_EQ((fm + "to a coordinate system unrecognized by FIXMAT (X).").size(), 98u);
}

}  // namespace
}  // namespace zan::sym
