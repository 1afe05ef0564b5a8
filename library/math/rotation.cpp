/*
 * Builds 3 x 3 single-precision matrices for turns about a coordinate axis, a given vector or
 * three successive axes, and tests a point against a finite cylinder. Matrices are written row by
 * row in the source and `put_rows` stores them by columns, so the layout is settled in one place.
 * `buildeuler` looks up its convention, asks `getrotmat` for three matrices and chains them with
 * `matmul`. No state is kept between calls.
 */
#include "library/math/rotation.hpp"

#include <cmath>
#include <string>

#include "library/base/fixed_text.hpp"
#include "library/base/matrix.hpp"
#include "library/general/diag/internalerror.hpp"
#include "library/math/matmul.hpp"

namespace zan::math {

namespace {

// pi/180 as a 4-byte float; the conversion is done in 4-byte arithmetic.
constexpr float kDegree = 0.017453292f;

void put_rows(float* m, const float (&rows)[3][3]) {
  MatView<float> v(m, 3);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) v(i, j) = rows[i - 1][j - 1];
  }
}

}  // namespace

void getrotmat(std::string_view axis, float angle, float* m) {
  const float theta = kDegree * angle;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  const float ms = std::sin(-theta);  // negative sine entries, as their own sine
  // An empty name becomes a blank, which reaches the error branch instead of reading past the
  // text.
  const char name = axis.empty() ? ' ' : axis[0];
  switch (name) {
    case 'X':
      put_rows(m, {{1.0f, 0.0f, 0.0f}, {0.0f, c, s}, {0.0f, ms, c}});
      return;
    case 'Y':
      put_rows(m, {{c, 0.0f, ms}, {0.0f, 1.0f, 0.0f}, {s, 0.0f, c}});
      return;
    case 'Z':
      put_rows(m, {{c, s, 0.0f}, {ms, c, 0.0f}, {0.0f, 0.0f, 1.0f}});
      return;
    default: {
      std::string msg = "Illegal axis ";
      msg += name;
      msg += " in GetRotMat.";
      diag::internalerror(msg);
    }
  }
}

void buildaxis(const float* u, float angle, float* m) {
  const float theta = kDegree * angle;
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  const float t = 1.0f - c;
  const float x = u[0], y = u[1], z = u[2];
  // At angle 0 the diagonal entries become x*x + y*y + z*z, which is 1 only for a unit vector.
  // With u = (0, 0, 1) the rows reduce to (c, s, 0), (-s, c, 0), (0, 0, 1), the same as axis Z of
  // `getrotmat`.
  put_rows(m, {{c * (y * y + z * z) + x * x, x * y * t + s * z, x * z * t - s * y},
               {y * x * t - s * z, c * (x * x + z * z) + y * y, y * z * t + s * x},
               {z * x * t + s * y, z * y * t - s * x, c * (x * x + y * y) + z * z}});
}

void buildeuler(float a1, float a2, float a3, std::string_view convention, float* m) {
  struct Convention {
    FixedText<8> name;
    const char* axes;
  };
  static constexpr Convention kConventions[] = {
      {"CROWTHER", "ZYZ"}, {"HUBER   ", "ZXY"}, {"ROSSMANN", "ZXZ"}};
  const char* axes = nullptr;
  // A longer text would otherwise be taken by its first 8 characters.
  if (convention.size() <= 8) {
    const FixedText<8> key(convention);
    for (const auto& k : kConventions) {
      if (k.name == key) axes = k.axes;
    }
  }
  if (axes == nullptr) {
    std::string msg = "Illegal Euler angle type";
    if (convention.size() <= 8) {
      msg += FixedText<8>(convention).view();
    } else {
      msg += convention;
    }
    diag::internalerror(msg);
  }
  float r1[9], r2[9], r3[9], r21[9];
  getrotmat(std::string_view(axes + 0, 1), a1, r1);
  getrotmat(std::string_view(axes + 1, 1), a2, r2);
  getrotmat(std::string_view(axes + 2, 1), a3, r3);
  // Acting on a column vector, r1 is applied first and r3 last; other orders of the factors give
  // another orientation in general.
  matmul(r2, 3, 3, r1, 3, 3, r21);
  matmul(r3, 3, 3, r21, 3, 3, m);
}

bool insidecylinder(const float* a, const float* b, float r, const float* p) {
  const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
  const float v[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  const float l2 = d[2] * d[2] + (d[1] * d[1] + d[0] * d[0]);
  if (l2 < 1.0e-6f) return false;
  const float x[3] = {v[1] * d[2] - v[2] * d[1], v[2] * d[0] - v[0] * d[2], v[0] * d[1] - v[1] * d[0]};
  const float x2 = x[2] * x[2] + (x[1] * x[1] + x[0] * x[0]);
  // The cross product divided by the axis length is the distance from the axis line; a distance
  // equal to r passes this test.
  if (std::sqrt(x2 / l2) > r) return false;
  const float along_a = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
  const float along_b = (p[0] - b[0]) * d[0] + (p[1] - b[1]) * d[1] + (p[2] - b[2]) * d[2];
  return along_a > 0.0f && along_b < 0.0f;
}

}  // namespace zan::math
