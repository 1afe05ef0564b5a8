/*
 * Derives every matrix, reciprocal length and volume from six cell parameters and keeps them in
 * the shared `crystal` record, then uses them to convert points, gradients, linear maps and
 * curvatures. Conversions meet in the fractional system: a first step leads from the source system
 * to fractional, a second from there to the target, and a blank code skips its step. celmak must
 * therefore have run before a Cartesian conversion, and positive grid counts must be set before
 * points or gradients go to or from grid units. Points, gradients and matrices are worked on in
 * local copies and written back last.
 */
#include "library/general/symmetry/cell.hpp"

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/report.hpp"

namespace zan::sym {

namespace {

// ---- Messages ----

[[noreturn]] void bad_length(char axis) {
  diag::errmes(std::string("The cell length for the ") + axis +
               " axis is defined to be less than zero.  This is impossible.");
}

[[noreturn]] void length_not_number(char axis) {
  diag::errmes(std::string("The cell length for the ") + axis +
               " axis is not a finite number.  This is impossible.");
}

[[noreturn]] void bad_angle(std::string_view name) {
  diag::errmes(std::string("The ") + std::string(name) +
               " cell angle is illegal.  Angles must lie between zero and 180 degrees.");
}

[[noreturn]] void impossible_angles() {
  diag::errmes("The cell angles are illegal.  No cell can have these three angles together.");
}

[[noreturn]] void unrepresentable_cell() {
  diag::errmes("The cell lengths are too small or too large.  The cell's matrices cannot be represented.");
}

[[noreturn]] void no_cell_card() { diag::errmes("CELL card required."); }
[[noreturn]] void no_grid_card() { diag::errmes("GRID card required."); }
[[noreturn]] void no_cell_for_matrix() { diag::errmes("A CELL card must be given."); }

[[noreturn]] void grid_not_positive(char axis) {
  diag::errmes(std::string("The grid count along the ") + axis +
               " axis is not positive.  A GRID card with positive counts is required.");
}

// A bad code is a mistake of the calling program, not of the user's input, so it goes to
// internalerror and not to errmes.
[[noreturn]] void fixmat_unknown(std::string_view direction, char code) {
  diag::internalerror(std::string(" This program has attempted to convert a matrix ") +
                      std::string(direction) + " a coordinate system unrecognized by FIXMAT (" + code + ").");
}

// ---- Codes ----

char upcase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only upper-case letters pass, so callers fold the case first.
bool point_code(char c) { return c == ' ' || c == 'B' || c == 'C' || c == 'G'; }
bool gradient_code(char c) { return c == ' ' || c == 'C' || c == 'G'; }

// Matrices and curvatures see no difference between grid units and
// fractional coordinates; only the exact upper-case letter is mapped.
char matrix_code(char c) { return c == 'G' ? ' ' : upcase(c); }

void need_cell() {
  if (crystal.cellset == 0) no_cell_card();
}

// The flag alone is not enough: the counts serve as divisors, and a zero would turn coordinates
// into infinities or non-numbers.
void need_grid() {
  if (crystal.gridset == 0) no_grid_card();
  static constexpr char axes[3] = {'a', 'b', 'c'};
  for (int i = 0; i < 3; ++i)
    if (crystal.grid[i] <= 0) grid_not_positive(axes[i]);
}

// ---- 3 x 3 matrices by columns ----

using Mat3 = std::array<float, 9>;

// Indices run from 1 and storage is by columns, so element (2, 3) is m[(3 - 1) * 3 + 1] = m[7].
float& at(Mat3& m, int i, int j) { return m[(j - 1) * 3 + (i - 1)]; }
float at(const Mat3& m, int i, int j) { return m[(j - 1) * 3 + (i - 1)]; }

// Sums over k in increasing k, so every caller gets the same bits.
Mat3 product(const Mat3& a, const Mat3& b) {
  Mat3 r{};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i)
      r[(j - 1) * 3 + (i - 1)] =
          (at(a, i, 1) * at(b, 1, j) + at(a, i, 2) * at(b, 2, j)) + at(a, i, 3) * at(b, 3, j);
  return r;
}

Mat3 transpose(const Mat3& a) {
  Mat3 r{};
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) at(r, i, j) = at(a, j, i);
  return r;
}

// Lower triangle by rows: (11, 21, 22, 31, 32, 33).
Mat3 lower(const std::array<float, 6>& t) {
  // The braces zero all nine elements, which supplies the triangle that is not stored.
  Mat3 m{};
  at(m, 1, 1) = t[0];
  at(m, 2, 1) = t[1];
  at(m, 2, 2) = t[2];
  at(m, 3, 1) = t[3];
  at(m, 3, 2) = t[4];
  at(m, 3, 3) = t[5];
  return m;
}

// Upper triangle by rows: (11, 12, 13, 22, 23, 33).
Mat3 upper(const std::array<float, 6>& t) {
  Mat3 m{};
  at(m, 1, 1) = t[0];
  at(m, 1, 2) = t[1];
  at(m, 1, 3) = t[2];
  at(m, 2, 2) = t[3];
  at(m, 2, 3) = t[4];
  at(m, 3, 3) = t[5];
  return m;
}

void load(Mat3& m, std::span<const float, 9> s) {
  for (int i = 0; i < 9; ++i) m[i] = s[i];
}
void store(std::span<float, 9> s, const Mat3& m) {
  for (int i = 0; i < 9; ++i) s[i] = m[i];
}

}  // namespace

void celmak(float a, float b, float c, float alpha, float beta, float gamma) {
  Crystal& x = crystal;
  x.cell = {a, b, c, alpha, beta, gamma};

  static constexpr char axes[3] = {'a', 'b', 'c'};
  for (int i = 0; i < 3; ++i) {
    float v = x.cell[i];
    // This test must come before the sign test: a comparison with a non-number is false, so `v <=
    // 0` would let it through.
    if (std::isnan(v) || std::isinf(v)) length_not_number(axes[i]);
    if (v <= 0.0f) bad_length(axes[i]);
  }
  // Written as a range test so that a non-number fails it too.
  static constexpr std::string_view angles[3] = {"Alpha", "Beta ", "Gamma"};
  for (int i = 0; i < 3; ++i) {
    float v = x.cell[3 + i];
    if (!(v > 0.0f && v < 180.0f)) bad_angle(angles[i]);
  }

  const float rad = 0.017453292f;
  const float ca = std::cos(alpha * rad), cb = std::cos(beta * rad), cg = std::cos(gamma * rad);
  const float sa = std::sin(alpha * rad), sb = std::sin(beta * rad), sg = std::sin(gamma * rad);

  // Cosines of the reciprocal angles. With beta = 120 and the others 90, cbs = (0 + 0.5) / (1 * 1)
  // = 0.5, a reciprocal angle of 60 degrees. The angle checks above keep the sines in the divisors
  // away from those of 0 and 180 degrees.
  const float cas = (cb * cg - ca) / (sb * sg);
  const float cbs = (cg * ca - cb) / (sg * sa);
  const float cgs = (ca * cb - cg) / (sa * sb);

  // The squared volume of the unit-edged cell: not positive for angles that
  // no cell has (one exceeding the sum of the others, say).
  const float vol2 = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  // Angles 30, 30 and 90 give 1 - 0.75 - 0.75 - 0 + 0 = -0.5 and stop here, before the square
  // root. The negated form also catches a non-number.
  if (!(vol2 > 0.0f)) impossible_angles();
  const float s = 1.0f / std::sqrt(vol2);

  // Because s is the inverse of the unit-edged volume, it multiplies in the reciprocal lengths and
  // divides in the volume. With right angles s is 1, and a = 10 gives as = 0.1.
  const float as = sa * s / a, bs = sb * s / b, cs = sg * s / c;
  const float v = a * b * c / s;

  // Rounding can carry a reciprocal cosine of a nearly flat cell past 1.
  const float d_sas = 1.0f - cas * cas, d_sbs = 1.0f - cbs * cbs, d_sgs = 1.0f - cgs * cgs;
  if (!(d_sas >= 0.0f && d_sbs >= 0.0f && d_sgs >= 0.0f)) impossible_angles();
  const float sas = std::sqrt(d_sas), sbs = std::sqrt(d_sbs), sgs = std::sqrt(d_sgs);

  x.rcell = {as, bs, cs, cas, cbs, cgs};
  x.cellvol = v;
  // cmat and cinv are packed lower triangles, bmat and binv packed upper ones, so their diagonals
  // sit at 0, 2, 5 and at 0, 3, 5. The order must agree with lower, upper and the times_ routines.
  // The cmat and bmat matrices lead from fractional to Cartesian, cinv and binv back.
  x.cmat = {1.0f / as, -a * sb * cgs, b * sa, a * cb, b * ca, c};
  x.cinv = {as, bs * cgs, bs * sgs, cs * cbs, -cs * sbs * ca, 1.0f / c};
  x.bmat = {a, b * cg, c * cb, b * sg, -c * sb * cas, 1.0f / cs};
  x.binv = {1.0f / a, -as * sbs * cg, as * cbs, bs * sas, bs * cas, cs};
  // The metric matrices are packed as upper triangles, with the squared lengths at 0, 3 and 5.
  x.gmet = {a * a, a * b * cg, a * c * cb, b * b, b * c * ca, c * c};
  x.rgmet = {as * as, as * bs * cgs, as * cs * cbs, bs * bs, bs * cs * cas, cs * cs};
  // Lengths near the ends of the 4-byte range give infinite or vanishing
  // matrices and volumes: a cell no conversion could use.
  bool finite = v > 0.0f && std::isfinite(v);
  for (const auto* m : {&x.rcell, &x.cmat, &x.cinv, &x.bmat, &x.binv, &x.gmet, &x.rgmet})
    for (float e : *m) finite = finite && std::isfinite(e);
  // isfinite accepts zero, so underflow needs its own test. A length of 1e25 squares to infinity
  // in 4 bytes, but one of 1e-25 squares to 0.
  finite = finite && as > 0.0f && bs > 0.0f && cs > 0.0f && x.gmet[0] > 0.0f && x.gmet[3] > 0.0f &&
           x.gmet[5] > 0.0f && x.rgmet[0] > 0.0f && x.rgmet[3] > 0.0f && x.rgmet[5] > 0.0f;
  if (!finite) unrepresentable_cell();
  // Set last, once every check has passed, because the conversions look only at this flag before
  // they use the matrices.
  x.cellset = 1;
}

// Squares the reciprocal lattice vector, cross terms included, and takes a quarter. With a = 10,
// right angles and (2, 0, 0), x = 0.2 and the result is 0.04 / 4 = 0.01, which is 1/(4 d^2) for d
// = 5. It reads rcell without testing cellset, so the cell must be set beforehand.
float getrsl(std::int32_t h, std::int32_t k, std::int32_t l) {
  const auto& r = crystal.rcell;
  const float x = static_cast<float>(h) * r[0];
  const float y = static_cast<float>(k) * r[1];
  const float z = static_cast<float>(l) * r[2];
  return (x * x + y * y + z * z + 2.0f * (y * z * r[3] + z * x * r[4] + y * x * r[5])) * 0.25f;
}

void clrrsl() {
  crystal.rslint1 = 0;
  crystal.rslflt1 = -9999.0f;
  crystal.rslflt2 = -9999.0f;
  crystal.rslint2 = 0;
  crystal.rslflt3 = -9999.0f;
}

namespace {

// x := M x for a packed upper triangle by rows (bmat, binv).
void times_upper(const std::array<float, 6>& q, float& x, float& y, float& z) {
  // All three results are formed before any is assigned, since x, y and z are both input and
  // output.
  const float u = q[0] * x + q[1] * y + q[2] * z;
  const float v = q[3] * y + q[4] * z;
  const float w = q[5] * z;
  x = u, y = v, z = w;
}

// x := M x for a packed lower triangle by rows (cmat, cinv).
void times_lower(const std::array<float, 6>& m, float& x, float& y, float& z) {
  const float u = m[0] * x;
  const float v = m[1] * x + m[2] * y;
  const float w = m[3] * x + m[4] * y + m[5] * z;
  x = u, y = v, z = w;
}

// g := M^T g for a packed lower triangle by rows: gradients transform with
// the transpose of the coordinates' matrix.
void times_lower_transposed(const std::array<float, 6>& m, float& g1, float& g2, float& g3) {
  // The factors run down the columns of the packed triangle: column 1 is m[0], m[1], m[3].
  const float t1 = m[0] * g1 + m[1] * g2 + m[3] * g3;
  const float t2 = m[2] * g2 + m[4] * g3;
  const float t3 = m[5] * g3;
  g1 = t1, g2 = t2, g3 = t3;
}

}  // namespace

void fixcor(std::span<float, 3> xyz, char from, char to) {
  from = upcase(from);
  to = upcase(to);
  if (!point_code(from) || !point_code(to)) diag::internalerror("FIXCOR called with invalid arguments!");
  if (from == to) return;

  // Six half steps cover all twelve pairs of different systems. From "G" to "C", x = 25 on a grid
  // of 50 becomes 0.5 and then goes through cmat. If a cell or grid is missing, xyz has not been
  // touched yet.
  float x = xyz[0], y = xyz[1], z = xyz[2];
  const Crystal& k = crystal;
  if (from == 'B') {
    need_cell();
    times_upper(k.binv, x, y, z);
  } else if (from == 'C') {
    need_cell();
    times_lower(k.cinv, x, y, z);
  } else if (from == 'G') {
    need_grid();
    x = x / static_cast<float>(k.grid[0]);
    y = y / static_cast<float>(k.grid[1]);
    z = z / static_cast<float>(k.grid[2]);
  }

  if (to == 'B') {
    need_cell();
    times_upper(k.bmat, x, y, z);
  } else if (to == 'C') {
    need_cell();
    times_lower(k.cmat, x, y, z);
  } else if (to == 'G') {
    need_grid();
    x = x * static_cast<float>(k.grid[0]);
    y = y * static_cast<float>(k.grid[1]);
    z = z * static_cast<float>(k.grid[2]);
  }
  xyz[0] = x, xyz[1] = y, xyz[2] = z;
}

void fixgrd(std::span<float, 3> g, char from, char to) {
  from = upcase(from);
  to = upcase(to);
  if (!gradient_code(from) || !gradient_code(to))
    diag::internalerror("FIXGRD called with invalid arguments!");
  if (from == to) return;

  float g1 = g[0], g2 = g[1], g3 = g[2];
  const Crystal& k = crystal;
  if (from == 'C') {
    need_cell();
    // Cartesian = cmat * fractional, so by the chain rule the fractional gradient is cmat
    // transposed times the Cartesian one. The matrix is thus the opposite of the one fixcor uses
    // for the same direction.
    times_lower_transposed(k.cmat, g1, g2, g3);
  } else if (from == 'G') {
    need_grid();
    // Grid counts multiply here where fixcor divides: a slope of 0.1 per grid unit on a grid of 50
    // is 5 per cell edge.
    g1 = g1 * static_cast<float>(k.grid[0]);
    g2 = g2 * static_cast<float>(k.grid[1]);
    g3 = g3 * static_cast<float>(k.grid[2]);
  }

  if (to == 'C') {
    need_cell();
    times_lower_transposed(k.cinv, g1, g2, g3);
  } else if (to == 'G') {
    need_grid();
    g1 = g1 / static_cast<float>(k.grid[0]);
    g2 = g2 / static_cast<float>(k.grid[1]);
    g3 = g3 / static_cast<float>(k.grid[2]);
  }
  g[0] = g1, g[1] = g2, g[2] = g3;
}

void fixmat(std::span<float, 9> m, char from, char to) {
  from = matrix_code(from);
  to = matrix_code(to);
  if (!point_code(from)) fixmat_unknown("from", from);
  if (!point_code(to)) fixmat_unknown("to", to);
  if (from == to) return;
  if (crystal.cellset == 0) no_cell_for_matrix();

  Mat3 w{};
  load(w, m);
  const Crystal& k = crystal;
  if (from == 'B') {
    // Read from the right: bmat takes a fractional vector to "B", the map acts there, and binv
    // brings the result back. Swapping the two matrices would give a different map.
    w = product(upper(k.binv), product(w, upper(k.bmat)));
  } else if (from == 'C') {
    w = product(lower(k.cinv), product(w, lower(k.cmat)));
  }
  if (to == 'B') {
    w = product(upper(k.bmat), product(w, upper(k.binv)));
  } else if (to == 'C') {
    w = product(lower(k.cmat), product(w, lower(k.cinv)));
  }
  store(m, w);
}

void fixcrv(std::span<float, 15> crv, char from, char to) {
  from = matrix_code(from);
  to = matrix_code(to);
  if (!point_code(from) || !point_code(to)) diag::internalerror("FIXCRV called with invalid arguments!");
  if (from == to) return;
  if (crystal.cellset == 0) no_cell_for_matrix();
  // These checks come before anything is written, so an unsupported pair leaves the record as it
  // was.
  if (from == 'B' || from == 'C' || to == 'B')
    diag::internalerror("Not all coordinate systems are implemented in FIXCRV.");
  if (to != 'C') return;

  // Positions (from 0) of the record's elements, laid out by diagonals.
  enum { xx = 0, yy, zz, xy = 5, yz, zp4, xz = 9, yp4, zp5, xp4 = 12, yp5, xp5 };
  // The record holds each mixed derivative once, but product needs all nine elements, so both
  // halves are filled.
  Mat3 h{};
  at(h, 1, 1) = crv[xx];
  at(h, 2, 2) = crv[yy];
  at(h, 3, 3) = crv[zz];
  at(h, 1, 2) = at(h, 2, 1) = crv[xy];
  at(h, 2, 3) = at(h, 3, 2) = crv[yz];
  at(h, 1, 3) = at(h, 3, 1) = crv[xz];

  // cinv takes Cartesian to fractional coordinates, so with L = cinv the Cartesian second
  // derivatives are L^T H L. The map is linear, so no first-derivative term arises.
  const Mat3 l = lower(crystal.cinv);
  const Mat3 lt = transpose(l);
  const Mat3 hc = product(lt, product(h, l));
  crv[xx] = at(hc, 1, 1);
  crv[yy] = at(hc, 2, 2);
  crv[zz] = at(hc, 3, 3);
  crv[xy] = at(hc, 1, 2);
  crv[yz] = at(hc, 2, 3);
  crv[xz] = at(hc, 1, 3);

  // Each coordinate-scalar column h_p becomes L^T h_p.
  const int cols[2][3] = {{xp4, yp4, zp4}, {xp5, yp5, zp5}};
  // Each column has only one coordinate index, so L^T is applied once. Positions 3, 4 and 8
  // involve p4 and p5 alone and stay unchanged.
  for (const auto& c : cols) {
    // All three values are read first, because the loop below overwrites them in place.
    const float h1 = crv[c[0]], h2 = crv[c[1]], h3 = crv[c[2]];
    for (int i = 1; i <= 3; ++i) crv[c[i - 1]] = (at(lt, i, 1) * h1 + at(lt, i, 2) * h2) + at(lt, i, 3) * h3;
  }
}

}  // namespace zan::sym
