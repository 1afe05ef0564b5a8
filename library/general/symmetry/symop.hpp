// Symmetry operators and operator lists: the algebra every part of the
// symmetry library is built on.
//
// A list is a count and an array the caller owns; positions are numbered
// from 1 and turned into array offsets by `opat` alone.  Nothing here checks
// a list against its storage: callers pass room for what they append.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zan::sym {

// An affine operator x' = R x + t as twelve 4-byte floats: R by columns
// (element i + 3(k-1), from 1, holds R(i,k)), then t.
struct SymOp {
  std::array<float, 12> e{};

  // R(i,k) and t(i), indices from 1.
  float& r(int i, int k) { return e[static_cast<std::size_t>(i - 1 + 3 * (k - 1))]; }
  float r(int i, int k) const { return e[static_cast<std::size_t>(i - 1 + 3 * (k - 1))]; }
  float& t(int i) { return e[static_cast<std::size_t>(8 + i)]; }
  float t(int i) const { return e[static_cast<std::size_t>(8 + i)]; }

  friend bool operator==(const SymOp&, const SymOp&) = default;
};

// Builds an operator from its rotation written row by row, as one reads it.
constexpr SymOp make_op(float r11, float r12, float r13, float r21, float r22, float r23, float r31,
                        float r32, float r33, float t1 = 0.0f, float t2 = 0.0f, float t3 = 0.0f) {
  return SymOp{{r11, r21, r31, r12, r22, r32, r13, r23, r33, t1, t2, t3}};
}

inline constexpr SymOp identity_op = make_op(1, 0, 0, 0, 1, 0, 0, 0, 1);

// The operator at 1-based position `pos` of a list.
inline SymOp& opat(SymOp* ops, std::int32_t pos) { return ops[pos - 1]; }
inline const SymOp& opat(const SymOp* ops, std::int32_t pos) { return ops[pos - 1]; }

// Nearest integer, halves away from zero, for the twelfths of translations.
// Exact for every float (x - trunc(x) is representable), and cheap enough for
// the closure test's inner loop.
inline std::int64_t nint(float x) {
  if (!(x < 2.0e9f && x > -2.0e9f)) return x != x ? 0 : (x > 0 ? INT64_MAX : INT64_MIN);
  auto i = static_cast<std::int64_t>(x);
  float f = x - static_cast<float>(i);
  if (f >= 0.5f)
    ++i;
  else if (f <= -0.5f)
    --i;
  return i;
}

// True only for the exact identity, translation included: (x+1, y, z) is not.
bool identity(const SymOp& op);

// 0 for a value within 1e-4 of 1: a sum of fractions that should have
// wrapped to 0 but rounded just below 1.  Every normalisation of
// translations ends with it.
inline float snap_one(float v) { return v - 1.0f < 1.0e-4f && v - 1.0f > -1.0e-4f ? 0.0f : v; }

// The rotation of a applied first, then b: c's rotation becomes B A, each
// element summed over k = 1..3 from 0 in 4-byte floats.  The one rotation
// product of the operators and the symmetry codes; c must not be a or b.
inline void product_rotation(const SymOp& a, const SymOp& b, SymOp& c) {
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      float s = 0.0f;
      for (int k = 1; k <= 3; ++k) s += b.r(i, k) * a.r(k, j);
      c.r(i, j) = s;
    }
  }
}

// Component i of the translation of a applied first, then b, not brought
// back into the cell: (B a_t)_i + b_t(i).
inline float raw_product_translation(const SymOp& a, const SymOp& b, int i) {
  float s = 0.0f;
  for (int k = 1; k <= 3; ++k) s += b.r(i, k) * a.t(k);
  return s + b.t(i);
}

// Component i of the translation of multop(a, b, c), for code that needs
// the translation alone with the same bits.
inline float product_translation(const SymOp& a, const SymOp& b, int i) {
  float v = raw_product_translation(a, b, i);
  if (v >= 1.0f) v -= 1.0f;
  if (v < 0.0f) v += 1.0f;
  return snap_one(v);
}

// c = a applied first, then b; translations brought back towards [0, 1) with
// one subtraction, one addition and snap_one.  c must not be a or b.
// Inline: the closure test runs it for every pair.
inline void multop(const SymOp& a, const SymOp& b, SymOp& c) {
  product_rotation(a, b, c);
  for (int i = 1; i <= 3; ++i) c.t(i) = product_translation(a, b, i);
}

// Determinant of the rotation: +1 proper, -1 improper.
float detop(const SymOp& op);

// Exact symmetry of a 3x3 matrix stored by columns.
bool symmetric(std::span<const float, 9> m);

// Appends src(1..n) to dst after its first m operators; m grows by n.
void copyops(std::int32_t n, const SymOp* src, std::int32_t& m, SymOp* dst);

// Position of the first operator with op's rotation (each element within
// 1e-5; translations ignored), or -1.  For lists with one operator per
// rotation.
std::int32_t findop(std::int32_t n, const SymOp* ops, const SymOp& op);

// Whether op is in the list: rotation exactly, translation as the same
// nearest number of twelfths per component (0 and 1 differ).
bool isinop(std::int32_t n, const SymOp* ops, const SymOp& op);

// First position of the linked list from `head` (next(i) follows i, -1 ends)
// whose rotation is within 1e-5 and translation within 0.01 of op's; -1 if
// none.  Tolerates the rounding of operators held in Cartesian coordinates.
std::int32_t findopinlist(const SymOp& op, std::int32_t head, const SymOp* ops, const std::int32_t* next);

// Closes the list under multiplication by op applied last; the list must
// hold the identity, through which op itself enters.
void addop(std::int32_t& n, SymOp* ops, const SymOp& op);

// Number of distinct reflections equivalent to (h, k, l) under the current
// space group, all compared inside the half space k > 0, or k = 0 and l >= 0;
// 0 for an index outside it.
std::int32_t multiplicity(std::int32_t h, std::int32_t k, std::int32_t l);

// Whether some operator of the current space group maps (h, k, l) to its
// Friedel mate.
bool centric(std::int32_t h, std::int32_t k, std::int32_t l);

}  // namespace zan::sym
