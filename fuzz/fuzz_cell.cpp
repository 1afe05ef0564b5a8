// Six numbers through the cell set-up, its matrices and the coordinate
// conversions.  For a cell the set-up accepts, the orthogonalising and
// fractionalising matrices of both Cartesian frames multiply to the
// identity within 1e-6 (relative to the terms summed, and widened for
// oblique cells), and a point converted there and back returns.
#include <algorithm>
#include <array>
#include <cmath>

#include "fuzz/harness.hpp"
#include "library/general/symmetry/cell.hpp"
#include "library/general/symmetry/crystal.hpp"

namespace {

using zan::fuzz::check;
using M3 = std::array<double, 9>;  // by rows

M3 lower(const std::array<float, 6>& t) { return {t[0], 0, 0, t[1], t[2], 0, t[3], t[4], t[5]}; }
M3 upper(const std::array<float, 6>& t) { return {t[0], t[1], t[2], 0, t[3], t[4], 0, 0, t[5]}; }

// The largest difference of a b from the identity, each element relative to
// the size of the terms it sums (at least 1): the 4-byte matrices of a
// skewed cell carry their rounding into the product in that proportion.
double identity_error(const M3& a, const M3& b) {
  double worst = 0;
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) {
      double s = 0, size = 1;
      for (std::size_t k = 0; k < 3; ++k) {
        s += a[3 * i + k] * b[3 * k + j];
        size = std::max(size, std::fabs(a[3 * i + k] * b[3 * k + j]));
      }
      worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)) / size);
    }
  return worst;
}

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  zan::fuzz::Bytes in(data, size);
  const std::uint8_t mode = in.byte();
  std::array<float, 6> c;
  for (std::size_t k = 0; k < 6; ++k) {
    // Plain numbers in the ranges cells have, or any bit pattern.
    if (mode & 1) {
      c[k] = in.raw_float();
    } else {
      const int hi = in.byte();
      const float u = static_cast<float>(hi * 256 + in.byte()) / 65535.0f;
      c[k] = k < 3 ? 1.0f + 199.0f * u : 20.0f + 140.0f * u;
    }
  }
  try {
    zan::sym::celmak(c[0], c[1], c[2], c[3], c[4], c[5]);
  } catch (const zan::fuzz::ProcessEnded& e) {
    check(e.status == 1, "status of a cell report");
    return 0;
  }
  const auto& x = zan::sym::crystal;
  for (float v : x.cmat) check(std::isfinite(v), "cmat is not finite");
  for (float v : x.cinv) check(std::isfinite(v), "cinv is not finite");
  for (float v : x.bmat) check(std::isfinite(v), "bmat is not finite");
  for (float v : x.binv) check(std::isfinite(v), "binv is not finite");
  check(std::isfinite(x.cellvol) && x.cellvol > 0, "cell volume");
  if ((mode & 1) == 0) {
    // The squared volume of the unit-edged cell (1 for right angles) comes
    // from a difference that cancels for oblique cells, and the 4-byte
    // matrices inherit that loss: the bound widens by its inverse.
    const double rad = std::acos(-1.0) / 180.0;
    const double ca = std::cos(c[3] * rad), cb = std::cos(c[4] * rad), cg = std::cos(c[5] * rad);
    const double vol2 = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
    const double tol = 1e-6 / vol2;
    check(identity_error(lower(x.cmat), lower(x.cinv)) <= tol, "cmat * cinv is not the identity");
    check(identity_error(upper(x.bmat), upper(x.binv)) <= tol, "bmat * binv is not the identity");
    std::array<float, 3> p{0.25f, -0.5f, 0.75f};
    zan::sym::fixcor(p, ' ', 'C');
    zan::sym::fixcor(p, 'C', ' ');
    const double back = 1e-4 / vol2;
    check(std::fabs(p[0] - 0.25f) < back && std::fabs(p[1] + 0.5f) < back && std::fabs(p[2] - 0.75f) < back,
          "a point does not come back from C");
  }
  (void)zan::sym::getrsl(1, -2, 3);
  return 0;
}

}  // namespace

ZAN_FUZZ_TARGET(cell, one_input)
