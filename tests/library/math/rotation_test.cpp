/*
 * Checks the builders of rotation matrices and the point-in-cylinder test. Small wrappers call the
 * library and return its 3 x 3 float matrix by value, stored column by column. Each result is
 * compared with a reference computed separately in double from Rodrigues' formula, and is also
 * tested for being a proper rotation, which needs no reference. Euler matrices are compared with
 * products of single-axis references. Illegal names end the process, so those calls run in a child
 * whose status and output are checked.
 */
#include "library/math/rotation.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "library/math/matmul.hpp"
#include "tests/support/child.hpp"

namespace zan::math {
namespace {

using M = std::array<float, 9>;
using D = std::array<double, 9>;

// Element (i, j), from 1, of a column-major 3 x 3 matrix.
template <class A>
auto at(const A& m, int i, int j) {
  // Element (2, 3) is at index (3 - 1) * 3 + 1 = 7.
  return m[static_cast<std::size_t>((j - 1) * 3 + (i - 1))];
}

// Lets a test write a matrix row by row as on paper: r[0][1], the second number of the first row,
// lands at index 3.
M rows(std::array<std::array<float, 3>, 3> r) {
  M m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[static_cast<std::size_t>(j * 3 + i)] = r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  return m;
}

M rot(char axis, float angle) {
  M m{};
  getrotmat(std::string(1, axis), angle, m.data());
  return m;
}

// The callers pass an axis of unit length, up to float rounding.
M axisrot(float x, float y, float z, float angle) {
  const float u[3] = {x, y, z};
  M m{};
  buildaxis(u, angle, m.data());
  return m;
}

// Reference in 8-byte arithmetic: the transpose of the active rotation by
// `deg` about the unit vector u (Rodrigues' formula).
D reference_axis(const double (&u)[3], double deg) {
  const double th = deg * std::acos(-1.0) / 180.0, c = std::cos(th), s = std::sin(th);
  D r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // The diagonal is c + (1 - c) u_i^2; off the diagonal the cosine term drops out and the sine
      // term is added below.
      double active = (i == j ? c : 0.0) + (1.0 - c) * u[i] * u[j];
      // The three indices sum to 3, so i = 0 and j = 1 give k = 2. On the diagonal k has no
      // meaning and can leave 0..2, hence the test before u[k] is read.
      const int k = 3 - i - j;  // the third index when i != j
      // The sine term is negative when j follows i cyclically, as for (0, 1), (1, 2) and (2, 0),
      // and positive for the mirrored pairs.
      if (i != j) active += ((j == (i + 1) % 3) ? -1.0 : 1.0) * s * u[k];
      // Index j * 3 + i would store the active matrix itself. For 90 degrees about z, active (0,
      // 1) is -1 and lands at index 1, which is element (2, 1) counted from 1.
      r[static_cast<std::size_t>(i * 3 + j)] = active;  // stored transposed
    }
  }
  return r;
}

// Any letter other than X or Y gives the z axis, so callers must pass a valid letter.
D unit(char axis) {
  if (axis == 'X') return {1, 0, 0};
  if (axis == 'Y') return {0, 1, 0};
  return {0, 0, 1};
}

// Returns the product a b, so on a column vector b acts first and a second.
D mul(const D& a, const D& b) {
  D c{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0;
      for (int k = 1; k <= 3; ++k) s += at(a, i, k) * at(b, k, j);
      c[static_cast<std::size_t>((j - 1) * 3 + i - 1)] = s;
    }
  return c;
}

// reference_axis takes a reference to an array of exactly three doubles, so the std::array is
// copied into one.
D reference_rot(char axis, double deg) {
  const D e = unit(axis);
  const double u[3] = {e[0], e[1], e[2]};
  return reference_axis(u, deg);
}

// The element number in the trace is the flat, column-major index: element 3 is row 1, column 2.
template <class A, class B>
void expect_near(const A& got, const B& want, double tol) {
  for (std::size_t k = 0; k < 9; ++k) {
    SCOPED_TRACE("element " + std::to_string(k));
    EXPECT_NEAR(static_cast<double>(got[k]), static_cast<double>(want[k]), tol);
  }
}

// R^T R = I and det R = 1, to a few 4-byte roundings.
void expect_rotation(const M& m) {
  constexpr double tol = 1e-6;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0;
      for (int k = 1; k <= 3; ++k) s += static_cast<double>(at(m, k, i)) * static_cast<double>(at(m, k, j));
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, tol) << "(R^T R)(" << i << "," << j << ")";
    }
  // Orthogonality alone would let a reflection through, whose determinant is -1, so the
  // determinant is checked as well, expanded along the first row.
  auto e = [&](int i, int j) { return static_cast<double>(at(m, i, j)); };
  const double det = e(1, 1) * (e(2, 2) * e(3, 3) - e(2, 3) * e(3, 2)) -
                     e(1, 2) * (e(2, 1) * e(3, 3) - e(2, 3) * e(3, 1)) +
                     e(1, 3) * (e(2, 1) * e(3, 2) - e(2, 2) * e(3, 1));
  EXPECT_NEAR(det, 1.0, tol);
}

// Covers no turn, a negative angle, quarter and half turns, and 720 degrees, which must come back
// to the identity within the tolerance.
const std::vector<float> kAngles = {0.0f, 17.5f, 90.0f, -123.0f, 180.0f, 271.25f, 720.0f};

TEST(Getrotmat, QuarterTurnsAndHandedness) {
  // A quarter turn about z takes the fixed point (1, 0, 0) to (0, -1, 0) in the
  // turned axes: the transpose of the active rotation.
  expect_near(rot('Z', 90.0f), rows({{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}), 1e-7);
  expect_near(rot('X', 90.0f), rows({{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}), 1e-7);
  expect_near(rot('Y', 90.0f), rows({{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}), 1e-7);
  M named{};
  getrotmat("Zed", 30.0f, named.data());  // only the first character counts
  EXPECT_EQ(named, rot('Z', 30.0f));
}

TEST(Getrotmat, MatchesReferenceAndIsARotation) {
  for (char axis : {'X', 'Y', 'Z'}) {
    for (float a : kAngles) {
      SCOPED_TRACE(std::string(1, axis) + " " + std::to_string(a));
      const M m = rot(axis, a);
      expect_near(m, reference_rot(axis, static_cast<double>(a)), 2e-6);
      expect_rotation(m);
    }
  }
}

// Equality is exact here: with a coordinate axis, the general formula must give the same floats as
// getrotmat, not just close ones.
TEST(Buildaxis, CoordinateAxesGiveTheAxisRotations) {
  for (float a : kAngles) {
    SCOPED_TRACE(a);
    EXPECT_EQ(axisrot(1, 0, 0, a), rot('X', a));
    EXPECT_EQ(axisrot(0, 1, 0, a), rot('Y', a));
    EXPECT_EQ(axisrot(0, 0, 1, a), rot('Z', a));
  }
}

TEST(Buildaxis, GeneralAxisMatchesReferenceAndLeavesItFixed) {
  const double raw[][3] = {{1, 2, 3}, {-0.3, 0.4, 0.5}, {1, 1, 1}, {0.001, -1, 0.002}};
  for (const auto& w : raw) {
    // The axes in the table are not unit vectors, so they are normalised in double first; (1, 2,
    // 3) is divided by sqrt(14). The reference uses the double axis and the library its float
    // copy.
    const double n = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    const double u[3] = {w[0] / n, w[1] / n, w[2] / n};
    const float uf[3] = {static_cast<float>(u[0]), static_cast<float>(u[1]), static_cast<float>(u[2])};
    for (float a : kAngles) {
      SCOPED_TRACE(std::to_string(u[0]) + "," + std::to_string(u[1]) + "," + std::to_string(u[2]) + " " +
                   std::to_string(a));
      const M m = axisrot(uf[0], uf[1], uf[2], a);
      expect_near(m, reference_axis(u, static_cast<double>(a)), 2e-6);
      expect_rotation(m);
      // A rotation leaves its own axis in place, so R u must return u. This holds for the
      // transpose too, so the direction of the turn is settled by the reference comparison above.
      for (int i = 1; i <= 3; ++i) {
        double s = 0;
        for (int k = 1; k <= 3; ++k) s += static_cast<double>(at(m, i, k)) * static_cast<double>(uf[k - 1]);
        EXPECT_NEAR(s, static_cast<double>(uf[i - 1]), 1e-6);
      }
    }
  }
}

// The axes are listed in the order the three angles are applied, first angle first.
struct EulerCase {
  const char* convention;
  char axes[3];
};

TEST(Buildeuler, ProductOfTheAxisRotationsInOrder) {
  // HUBER appears with and without trailing blanks because both spellings must be accepted.
  const EulerCase cases[] = {{"CROWTHER", {'Z', 'Y', 'Z'}},
                             {"HUBER   ", {'Z', 'X', 'Y'}},
                             {"HUBER", {'Z', 'X', 'Y'}},
                             {"ROSSMANN", {'Z', 'X', 'Z'}}};
  const float angles[][3] = {{30.0f, 50.0f, 70.0f}, {90.0f, 90.0f, 0.0f}, {-45.0f, 120.0f, 200.0f}};
  for (const auto& c : cases) {
    for (const auto& a : angles) {
      SCOPED_TRACE(std::string(c.convention) + " " + std::to_string(a[0]) + " " + std::to_string(a[1]) + " " +
                   std::to_string(a[2]));
      M m{};
      buildeuler(a[0], a[1], a[2], c.convention, m.data());
      // The first rotation stands rightmost: CROWTHER with 30, 50, 70 is Z(70) Y(50) Z(30).
      const D want = mul(reference_rot(c.axes[2], static_cast<double>(a[2])),
                         mul(reference_rot(c.axes[1], static_cast<double>(a[1])),
                             reference_rot(c.axes[0], static_cast<double>(a[0]))));
      expect_near(m, want, 4e-6);
      expect_rotation(m);
      // The reverse order is a different matrix for these angles.
      const D reversed = mul(reference_rot(c.axes[0], static_cast<double>(a[0])),
                             mul(reference_rot(c.axes[1], static_cast<double>(a[1])),
                                 reference_rot(c.axes[2], static_cast<double>(a[2]))));
      // At least one element must differ by more than 0.1 from the reversed product; otherwise
      // these angles could not show which order was used.
      double diff = 0;
      for (std::size_t k = 0; k < 9; ++k)
        diff = std::max(diff, std::abs(static_cast<double>(m[k]) - reversed[k]));
      EXPECT_GT(diff, 0.1);
    }
  }
}

// The two zero angles contribute identity factors, which multiply by exact ones and zeros, so
// exact equality can be required.
TEST(Buildeuler, FirstAngleAloneIsTheZRotation) {
  for (float a : kAngles) {
    SCOPED_TRACE(a);
    M m{};
    buildeuler(a, 0.0f, 0.0f, "CROWTHER", m.data());
    EXPECT_EQ(m, rot('Z', a));
  }
}

// The expected message shows the name padded with blanks to eight characters. ZYZ gains five, the
// nine letters of CROWTHERS stay whole, and a leading blank is kept and makes the name illegal.
// Case matters too.
struct BadName {
  std::string given;
  std::string message;
};

TEST(RotationReports, IllegalNamesAreInternalErrors) {
  const std::vector<BadName> euler = {
      {"huber   ", "Illegal Euler angle typehuber   "}, {"ZYZ", "Illegal Euler angle typeZYZ     "},
      {"", "Illegal Euler angle type        "},         {"CROWTHERS", "Illegal Euler angle typeCROWTHERS"},
      {" HUBER", "Illegal Euler angle type HUBER  "},
  };
  for (const auto& c : euler) {
    SCOPED_TRACE("euler '" + c.given + "'");
    auto r = test::run_in_child([&] {
      M m{};
      buildeuler(1.0f, 2.0f, 3.0f, c.given, m.data());
    });
    EXPECT_EQ(r.status, 1);
    // Matching the end of the output, with the newline before it, requires the message to be on
    // its own line and the last thing printed.
    EXPECT_TRUE(r.out.ends_with("\n Message:  " + c.message + "\n")) << r.out;
  }
  // An empty axis name is reported as a single blank, which leaves three blanks in a row in the
  // message.
  const std::vector<BadName> axis = {
      {"x", "Illegal axis x in GetRotMat."},
      {"W", "Illegal axis W in GetRotMat."},
      {"", "Illegal axis   in GetRotMat."},
  };
  for (const auto& c : axis) {
    SCOPED_TRACE("axis '" + c.given + "'");
    auto r = test::run_in_child([&] {
      M m{};
      getrotmat(c.given, 10.0f, m.data());
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with("\n Message:  " + c.message + "\n")) << r.out;
  }
}

// The axis runs from a to b, r is the radius, p the point tested and inside the expected answer.
struct CylinderCase {
  const char* what;
  std::array<float, 3> a, b;
  float r;
  std::array<float, 3> p;
  bool inside;
};

TEST(Insidecylinder, TableOfPoints) {
  // The rows fix the edge rules: a distance equal to the radius counts as inside, points on either
  // end plane do not, and an axis shorter than 0.001 contains nothing, whatever the radius. In the
  // oblique rows the nearest axis point is (2, 2, 0), so the distances are 1.5 and 0.5 against a
  // radius of 1.
  const CylinderCase cases[] = {
      {"mid-axis, radius 0", {1, 2, 3}, {3, 6, 11}, 0.0f, {2, 4, 7}, true},
      {"mid-axis, radius 1", {1, 2, 3}, {3, 6, 11}, 1.0f, {2, 4, 7}, true},
      {"a = b", {1, 1, 1}, {1, 1, 1}, 10.0f, {1, 1, 1}, false},
      {"axis shorter than 0.001", {0, 0, 0}, {0.0005f, 0, 0}, 10.0f, {0.00025f, 0, 0}, false},
      {"within radius", {0, 0, 0}, {0, 0, 10}, 2.5f, {2, 0, 5}, true},
      {"distance equal to radius", {0, 0, 0}, {0, 0, 10}, 2.0f, {2, 0, 5}, true},
      {"beyond radius", {0, 0, 0}, {0, 0, 10}, 1.5f, {2, 0, 5}, false},
      {"on the start plane", {0, 0, 0}, {0, 0, 10}, 5.0f, {1, 1, 0}, false},
      {"on the end plane", {0, 0, 0}, {0, 0, 10}, 5.0f, {0, 0, 10}, false},
      {"before the start", {0, 0, 0}, {0, 0, 10}, 5.0f, {1, 1, -0.1f}, false},
      {"past the end", {0, 0, 0}, {0, 0, 10}, 5.0f, {0, 0, 10.5f}, false},
      {"just inside the end", {0, 0, 0}, {0, 0, 10}, 5.0f, {0, 0, 9.99f}, true},
      {"reversed axis", {0, 0, 10}, {0, 0, 0}, 2.5f, {2, 0, 5}, true},
      {"oblique axis, off to the side", {0, 0, 0}, {4, 4, 0}, 1.0f, {2, 2, 1.5f}, false},
      {"oblique axis, near it", {0, 0, 0}, {4, 4, 0}, 1.0f, {2, 2, 0.5f}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(insidecylinder(c.a.data(), c.b.data(), c.r, c.p.data()), c.inside);
  }
}

}  // namespace
}  // namespace zan::math
