/*
 * Compares, searches and extends lists of symmetry operators, and follows reflection indices
 * through them. List positions count from 1, and a search that returns a position gives -1 for no
 * match. Equality differs by function: findop looks at rotations alone, findopinlist adds
 * translations within 0.01, and isinop, on which addop rests, wants exact rotations and equal
 * twelfths. multiplicity and centric share image and read the operators of the global crystal.
 */
#include "library/general/symmetry/symop.hpp"

#include <cmath>

#include "library/general/symmetry/crystal.hpp"

namespace zan::sym {

namespace {

constexpr float rotation_tolerance = 1.0e-5f;

bool rotation_near(const SymOp& a, const SymOp& b) {
  for (int m = 0; m < 9; ++m) {
    // Written as a negated "less than" so that a not-a-number element counts as a difference.
    if (!(std::fabs(a.e[static_cast<std::size_t>(m)] - b.e[static_cast<std::size_t>(m)]) <
          rotation_tolerance))
      return false;
  }
  return true;
}

// h' = h R, cut toward zero; the images multiplicity and centric compare.
std::array<std::int32_t, 3> image(const SymOp& op, std::int32_t h, std::int32_t k, std::int32_t l) {
  const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
  std::array<std::int32_t, 3> out{};
  // The index is a row vector here, summed down the columns of R: x' = -y, y' = x turns (1, 2, 3)
  // into (2, -1, 3).
  for (int c = 1; c <= 3; ++c) {
    float s = 0.0f;
    s += op.r(1, c) * fh;
    s += op.r(2, c) * fk;
    s += op.r(3, c) * fl;
    out[static_cast<std::size_t>(c - 1)] = static_cast<std::int32_t>(s);
  }
  return out;
}

}  // namespace

bool identity(const SymOp& op) { return op.e == identity_op.e; }

float detop(const SymOp& op) {
  return op.r(1, 1) * (op.r(2, 2) * op.r(3, 3) - op.r(2, 3) * op.r(3, 2)) -
         op.r(1, 2) * (op.r(2, 1) * op.r(3, 3) - op.r(2, 3) * op.r(3, 1)) +
         op.r(1, 3) * (op.r(2, 1) * op.r(3, 2) - op.r(2, 2) * op.r(3, 1));
}

bool symmetric(std::span<const float, 9> m) {
  // By columns: m(i,k) is m[i-1 + 3(k-1)].
  return m[3] == m[1] && m[6] == m[2] && m[7] == m[5];
}

void copyops(std::int32_t n, const SymOp* src, std::int32_t& m, SymOp* dst) {
  for (std::int32_t p = 1; p <= n; ++p) opat(dst, m + p) = opat(src, p);
  m += n;
}

std::int32_t findop(std::int32_t n, const SymOp* ops, const SymOp& op) {
  for (std::int32_t p = 1; p <= n; ++p) {
    if (rotation_near(opat(ops, p), op)) return p;
  }
  return -1;
}

bool isinop(std::int32_t n, const SymOp* ops, const SymOp& op) {
  // Whole twelfths absorb rounding, 0.333 and 1/3 both giving 4, but nothing is reduced modulo 1:
  // translations 0 and 1 give 0 and 12 and differ.
  const std::int64_t n1 = nint(12.0f * op.t(1)), n2 = nint(12.0f * op.t(2)), n3 = nint(12.0f * op.t(3));
  for (std::int32_t p = 1; p <= n; ++p) {
    const SymOp& q = opat(ops, p);
    bool same = true;
    for (int m = 0; m < 9 && same; ++m)
      same = q.e[static_cast<std::size_t>(m)] == op.e[static_cast<std::size_t>(m)];
    if (same && nint(12.0f * q.t(1)) == n1 && nint(12.0f * q.t(2)) == n2 && nint(12.0f * q.t(3)) == n3)
      return true;
  }
  return false;
}

std::int32_t findopinlist(const SymOp& op, std::int32_t head, const SymOp* ops, const std::int32_t* next) {
  for (std::int32_t p = head; p != -1; p = next[p - 1]) {
    const SymOp& q = opat(ops, p);
    if (rotation_near(q, op) && std::fabs(q.t(1) - op.t(1)) < 0.01f && std::fabs(q.t(2) - op.t(2)) < 0.01f &&
        std::fabs(q.t(3) - op.t(3)) < 0.01f)
      return p;
  }
  return -1;
}

void addop(std::int32_t& n, SymOp* ops, const SymOp& op) {
  if (isinop(n, ops, op)) return;
  SymOp p;
  // n grows inside the loop, so each new product is multiplied by op in its turn. From the
  // identity alone, a pure four-fold adds itself, its square and its cube, then stops at n = 4. An
  // empty list stays empty.
  for (std::int32_t i = 1; i <= n; ++i) {
    multop(opat(ops, i), op, p);
    if (!isinop(n, ops, p)) {
      ++n;
      opat(ops, n) = p;
    }
  }
}

// Counts distinct images, an index and its negative folded together. With x,y,z and -x,-y,z, (1,
// 2, 3) also gives (-1, -2, 3), folded to (1, 2, -3), so 2; (0, 0, 3) maps to itself and gives 1.
std::int32_t multiplicity(std::int32_t h, std::int32_t k, std::int32_t l) {
  if (k == 0 && l < 0) return 0;
  if (crystal.nops <= 0) return 0;
  std::array<std::array<std::int32_t, 3>, OPMAX> seen{};
  std::int32_t count = 0;
  for (std::int32_t p = 1; p <= crystal.nops && p <= OPMAX; ++p) {
    auto hp = image(opat(crystal.ops.data(), p), h, k, l);
    // Every image is compared inside the half space the input lies in,
    // k' = 0 with l' < 0 included.
    if (hp[1] < 0 || (hp[1] == 0 && hp[2] < 0)) hp = {-hp[0], -hp[1], -hp[2]};
    bool known = false;
    for (std::int32_t q = 0; q < count && !known; ++q) known = seen[static_cast<std::size_t>(q)] == hp;
    if (!known) seen[static_cast<std::size_t>(count++)] = hp;
  }
  return count;
}

// True when some operator sends the index to its negative: -x,-y,z does so for (1, 2, 0) but not
// for (1, 2, 3).
bool centric(std::int32_t h, std::int32_t k, std::int32_t l) {
  for (std::int32_t p = 1; p <= crystal.nops && p <= OPMAX; ++p) {
    const auto hp = image(opat(crystal.ops.data(), p), h, k, l);
    if (hp[0] == -h && hp[1] == -k && hp[2] == -l) return true;
  }
  return false;
}

}  // namespace zan::sym
