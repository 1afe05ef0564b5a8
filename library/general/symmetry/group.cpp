#include "library/general/symmetry/group.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "library/base/format.hpp"
#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/symmetry/metric.hpp"
#include "library/general/symmetry/symtext.hpp"

namespace zan::sym {

const FixedText<4> latclassname[nlatclass] = {"TRIC", "MONC", "MONB", "MONA", "ORTH",
                                              "TETR", "TRIG", "RHOM", "CUBI"};
//                                       g11    g12    g13    g22    g23    g33
const bool mastergood[nlatclass][6] = {
    {false, false, false, false, false, false}, {false, false, true, false, true, false},
    {false, true, false, false, true, false},   {false, true, true, false, false, false},
    {false, true, true, false, true, false},    {false, true, true, true, true, false},
    {false, true, true, true, true, false},     {false, false, true, true, true, true},
    {false, true, true, true, true, true}};
const std::int32_t masteritem[nlatclass][6] = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0},
                                               {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0},
                                               {0, 1, 0, 1, 0, 0}, {0, 0, 2, 1, 2, 1}, {0, 0, 0, 1, 0, 1}};
const float masternumber[nlatclass][6] = {
    {0, 0, 0, 0, 0, 0},      {0, 0, 0, 0, 0, 0},    {0, 0, 0, 0, 0, 0},        {0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0},      {0, 0, 0, 1.0f, 0, 0}, {0, -0.5f, 0, 1.0f, 0, 0}, {0, 0, 1.0f, 1.0f, 1.0f, 1.0f},
    {0, 0, 0, 1.0f, 0, 1.0f}};

namespace {

// [0, 1) as adding or subtracting 1 until there would give: every step but a
// last addition to a value in (-1, 0) is exact, so the steps are taken at
// once and a huge or infinite value cannot hang the loop.
float wrap_unit(float t) {
  if (t >= 1.0f) {
    t -= std::floor(t);
  } else if (t < 0.0f) {
    if (t < -1.0f) t += std::floor(-t);
    if (t < 0.0f) t += 1.0f;
  }
  // -1e-7 becomes 0.99999994 above; that is 12 twelfths, not 0.
  return snap_one(t);
}

// Component of p_t + cen/12 as the closure test compares it: one
// subtraction of 1, then the snap of multop.
inline float centred(float pt, float c12) {
  float v = pt + c12;
  if (v >= 1.0f) v -= 1.0f;
  return snap_one(v);
}

inline std::int64_t centred_twelfths(float pt, float c12) { return nint(12.0f * centred(pt, c12)); }

[[noreturn]] void missing_product(std::int32_t n, const SymOp* ops, std::int32_t i, std::int32_t j) {
  SymOp p;
  multop(opat(ops, i), opat(ops, j), p);
  heading(" The missing operator is:");
  listops(1, &p);
  heading(" The defective list of symmetry operators is:");
  listops(n, ops);
  diag::errmes(missing_product_message(i, j));
}

// Whether the product of ops(i) and ops(j), moved by some centring, is in
// the list: isinop of every centred product, the literal test.
bool product_in_list(std::int32_t n, const SymOp* ops, std::int32_t ncen, const Centring* c12, std::int32_t i,
                     std::int32_t j) {
  SymOp p;
  multop(opat(ops, i), opat(ops, j), p);
  for (std::int32_t k = 0; k < ncen; ++k) {
    SymOp q = p;
    for (int r = 1; r <= 3; ++r) q.t(r) = centred(p.t(r), c12[k][static_cast<std::size_t>(r - 1)]);
    if (isinop(n, ops, q)) return true;
  }
  return false;
}

// Rotations whose entries are integers in [-2, 2] multiply exactly in
// 4-byte floats, so the closure test may find a product's rotation in
// integer tables instead of scanning the list, with isinop's verdict.
bool small_integer_rotations(std::int32_t n, const SymOp* ops) {
  for (std::int32_t p = 1; p <= n; ++p) {
    for (int m = 0; m < 9; ++m) {
      const float x = opat(ops, p).e[static_cast<std::size_t>(m)];
      if (!(x >= -2.0f && x <= 2.0f) || x != static_cast<float>(static_cast<int>(x))) return false;
    }
  }
  return true;
}

// Translations that are exact twelfths (the float nearest m/12) with
// integer centrings reach the literal test's verdict in integer twelfths:
// as long as a product's translation before normalisation lies in [-1, 2),
// every float step of the literal test (one subtraction or addition of 1,
// the snap at 1) stays within 1e-6 of the exact value, and nint gives the
// exact value modulo 12.  Pairs outside that range are tested in floats.
bool exact_twelfths(std::int32_t n, const SymOp* ops, std::int32_t ncen, const Centring* cen) {
  for (std::int32_t p = 1; p <= n; ++p)
    for (int r = 1; r <= 3; ++r) {
      const float t = opat(ops, p).t(r);
      const std::int64_t m = nint(12.0f * t);
      if (m < 0 || m > 11 || t != static_cast<float>(m) / 12.0f) return false;
    }
  for (std::int32_t k = 0; k < ncen; ++k)
    for (std::size_t r = 0; r < 3; ++r) {
      const float c = cen[k][r];
      if (!(c >= 0.0f && c <= 11.0f) || c != static_cast<float>(static_cast<int>(c))) return false;
    }
  return true;
}

// The operators' rotations by their rows.  A row of a product is a
// combination of the rows of the first operator, so a table of every list
// row combined with every operator gives each product row (as the index of
// a list row, or none) and its share of the translation; a product's
// rotation is then the rotation with those three rows.  Crystallographic
// lists have few distinct rows (6 in the cubic groups, 13 at most in the
// hexagonal ones).
class RotationIndex {
 public:
  static constexpr std::size_t max_rows = 32;

  RotationIndex(std::int32_t n, const SymOp* ops, std::int32_t ncen, const Centring* cen, bool exact)
      : n_(static_cast<std::size_t>(n)), exact_(exact) {
    row_of_code_.fill(-1);
    rowidx_.resize(n_ + 1);
    tw_.resize(n_ + 1);
    for (std::size_t p = 1; p <= n_; ++p) {
      const SymOp& op = opat(ops, static_cast<std::int32_t>(p));
      for (std::size_t r = 0; r < 3; ++r) {
        std::array<std::int32_t, 3> row{};
        for (std::size_t c = 0; c < 3; ++c)
          row[c] = static_cast<std::int32_t>(op.r(static_cast<int>(r + 1), static_cast<int>(c + 1)));
        const std::size_t code = row_code(row);
        if (row_of_code_[code] == -1) {
          if (rows_.size() == max_rows) return;  // usable() stays false
          row_of_code_[code] = static_cast<std::int16_t>(rows_.size());
          rows_.push_back(row);
        }
        rowidx_[p][r] = row_of_code_[code];
        tw_[p][r] = static_cast<std::int32_t>(nint(12.0f * op.t(static_cast<int>(r + 1))));
      }
    }
    const std::size_t nr = rows_.size();
    nrows_ = nr;
    // Rotation ids, and the operators of each id as a linked list.
    rot_.assign(nr * nr * nr, -1);
    next_.assign(n_ + 1, -1);
    std::vector<std::int32_t> tail;
    for (std::size_t p = 1; p <= n_; ++p) {
      std::int16_t& id =
          rot_[(static_cast<std::size_t>(rowidx_[p][0]) * nr + static_cast<std::size_t>(rowidx_[p][1])) * nr +
               static_cast<std::size_t>(rowidx_[p][2])];
      if (id == -1) {
        id = static_cast<std::int16_t>(head_.size());
        head_.push_back(static_cast<std::int32_t>(p));
        tail.push_back(static_cast<std::int32_t>(p));
      } else {
        next_[static_cast<std::size_t>(tail[static_cast<std::size_t>(id)])] = static_cast<std::int32_t>(p);
        tail[static_cast<std::size_t>(id)] = static_cast<std::int32_t>(p);
      }
    }
    // comb_[i * nr + q]: list row q applied to the rows and translation of
    // ops(i), the product row given by its part of the slot in rot_.
    comb_.resize((n_ + 1) * nr);
    std::int32_t tmin = 0, tmax = 0;
    for (std::size_t i = 1; i <= n_; ++i) {
      const auto& r1 = rows_[static_cast<std::size_t>(rowidx_[i][0])];
      const auto& r2 = rows_[static_cast<std::size_t>(rowidx_[i][1])];
      const auto& r3 = rows_[static_cast<std::size_t>(rowidx_[i][2])];
      for (std::size_t q = 0; q < nr; ++q) {
        const auto& x = rows_[q];
        std::array<std::int32_t, 3> w{};
        for (std::size_t k = 0; k < 3; ++k) w[k] = x[0] * r1[k] + x[1] * r2[k] + x[2] * r3[k];
        const std::int32_t t = x[0] * tw_[i][0] + x[1] * tw_[i][1] + x[2] * tw_[i][2];
        bool small = true;
        for (std::int32_t x : w) small &= x >= -2 && x <= 2;
        const std::int32_t row = small ? row_of_code_[row_code(w)] : -1;
        Comb& cb = comb_[i * nr + q];
        const auto snr = static_cast<std::int32_t>(nr);
        cb.s[0] = row < 0 ? none : row * snr * snr;
        cb.s[1] = row < 0 ? none : row * snr;
        cb.s[2] = row < 0 ? none : row;
        cb.t = t;
        tmin = std::min(tmin, t);
        tmax = std::max(tmax, t);
      }
    }
    // Translations of products before normalisation: row part plus [0, 11].
    in_range_ = tmin >= -12 && tmax + 11 < 24;
    usable_ = true;
    if (!exact_) return;
    // For each rotation, every translation p (twelfths) with p + cen(k)
    // equal to the translation of some operator with that rotation.
    accept_.assign(head_.size() * words, 0);
    for (std::size_t id = 0; id < head_.size(); ++id)
      for (std::int32_t q = head_[id]; q != -1; q = next_[static_cast<std::size_t>(q)])
        for (std::int32_t k = 0; k < ncen; ++k) {
          std::int32_t d[3];
          for (std::size_t r = 0; r < 3; ++r)
            d[r] =
                ((tw_[static_cast<std::size_t>(q)][r] - static_cast<std::int32_t>(cen[k][r])) % 12 + 12) % 12;
          const std::size_t bit = static_cast<std::size_t>(d[0] + 12 * d[1] + 144 * d[2]);
          accept_[id * words + bit / 64] |= std::uint64_t{1} << (bit % 64);
        }
  }

  bool usable() const { return usable_; }
  bool exact() const { return exact_ && in_range_; }

  // The rotation id of ops(j) after ops(i), or -1 when no operator has it.
  std::int32_t product_id(std::size_t i, std::size_t j) const {
    const Comb* ci = &comb_[i * nrows_];
    const auto& rj = rowidx_[j];
    const std::int32_t slot = ci[rj[0]].s[0] + ci[rj[1]].s[1] + ci[rj[2]].s[2];
    return slot < 0 ? -1 : rot_[static_cast<std::size_t>(slot)];
  }

  // With exact(): whether the product of ops(i) and ops(j), of rotation id,
  // is in the list up to a centring.
  bool exact_verdict(std::int32_t id, std::size_t i, std::size_t j) const {
    const Comb* ci = &comb_[i * nrows_];
    const auto& rj = rowidx_[j];
    const auto& tj = tw_[j];
    const std::size_t bit = key_[0][static_cast<std::size_t>(ci[rj[0]].t + tj[0] + 12)] +
                            key_[1][static_cast<std::size_t>(ci[rj[1]].t + tj[1] + 12)] +
                            key_[2][static_cast<std::size_t>(ci[rj[2]].t + tj[2] + 12)];
    return (accept_[static_cast<std::size_t>(id) * words + bit / 64] >> (bit % 64)) & 1u;
  }

  std::int32_t head(std::int32_t id) const { return head_[static_cast<std::size_t>(id)]; }
  std::int32_t next(std::int32_t p) const { return next_[static_cast<std::size_t>(p)]; }
  const std::array<std::int32_t, 3>& twelfths(std::int32_t p) const {
    return tw_[static_cast<std::size_t>(p)];
  }

 private:
  struct Comb {
    std::int32_t s[3];  // the product row's part of the rot_ slot, as row 1, 2, 3
    std::int32_t t;     // the row applied to the translation, in twelfths
  };
  static constexpr std::int32_t none = -(1 << 29);  // any sum with it is negative
  static constexpr std::size_t words = (12 * 12 * 12 + 63) / 64;
  // (v mod 12) times 1, 12 and 144 for v in [-12, 24).
  static constexpr auto key_ = [] {
    std::array<std::array<std::uint16_t, 36>, 3> k{};
    for (std::size_t v = 0; v < 36; ++v) {
      k[0][v] = static_cast<std::uint16_t>(v % 12);
      k[1][v] = static_cast<std::uint16_t>(12 * (v % 12));
      k[2][v] = static_cast<std::uint16_t>(144 * (v % 12));
    }
    return k;
  }();

  static std::size_t row_code(const std::array<std::int32_t, 3>& row) {
    return static_cast<std::size_t>((row[0] + 2) + 5 * (row[1] + 2) + 25 * (row[2] + 2));
  }

  std::size_t n_;
  bool exact_;
  bool usable_ = false;
  bool in_range_ = false;
  std::size_t nrows_ = 0;
  std::array<std::int16_t, 125> row_of_code_{};
  std::vector<std::array<std::int32_t, 3>> rows_;
  std::vector<std::array<std::int16_t, 3>> rowidx_;
  std::vector<std::array<std::int32_t, 3>> tw_;
  std::vector<std::int16_t> rot_;
  std::vector<std::int32_t> head_;
  std::vector<std::int32_t> next_;
  std::vector<Comb> comb_;
  std::vector<std::uint64_t> accept_;
};

// The literal test of one pair with a known rotation id, in floats.
bool float_verdict(const RotationIndex& index, const SymOp* ops, std::int32_t ncen, const Centring* c12,
                   std::int32_t id, std::int32_t i, std::int32_t j) {
  const SymOp& a = opat(ops, i);
  const SymOp& b = opat(ops, j);
  const float t1 = product_translation(a, b, 1), t2 = product_translation(a, b, 2),
              t3 = product_translation(a, b, 3);
  for (std::int32_t k = 0; k < ncen; ++k) {
    const std::int64_t n1 = centred_twelfths(t1, c12[k][0]), n2 = centred_twelfths(t2, c12[k][1]),
                       n3 = centred_twelfths(t3, c12[k][2]);
    for (std::int32_t q = index.head(id); q != -1; q = index.next(q)) {
      const auto& tw = index.twelfths(q);
      if (tw[0] == n1 && tw[1] == n2 && tw[2] == n3) return true;
    }
  }
  return false;
}

// false when the list does not suit the index; otherwise returns only if
// every product is accepted.
bool check_closure_indexed(std::int32_t n, const SymOp* ops, std::int32_t ncen, const Centring* cen,
                           const Centring* c12) {
  const RotationIndex index(n, ops, ncen, cen, exact_twelfths(n, ops, ncen, cen));
  if (!index.usable()) return false;
  const auto un = static_cast<std::size_t>(n);
  const bool exact = index.exact();
  for (std::size_t i = 1; i <= un; ++i) {
    for (std::size_t j = 1; j <= un; ++j) {
      const std::int32_t id = index.product_id(i, j);
      const bool found =
          id >= 0 && (exact ? index.exact_verdict(id, i, j)
                            : float_verdict(index, ops, ncen, c12, id, static_cast<std::int32_t>(i),
                                            static_cast<std::int32_t>(j)));
      if (!found) missing_product(n, ops, static_cast<std::int32_t>(i), static_cast<std::int32_t>(j));
    }
  }
  return true;
}

}  // namespace

std::string missing_product_message(std::int32_t i, std::int32_t j) {
  std::string s = "Operator ";
  put_i(s, i, 2);
  s += " times operator ";
  put_i(s, j, 2);
  s += " gives an operator not in the list!";
  return s;
}

std::string subtract_too_long_message(std::int32_t n) {
  std::string s = "SubtractOp was given ";
  s += std::to_string(n);
  s += " operators; its product table holds at most 192.";
  return s;
}

namespace {

// The last list whose closure was confirmed, after normalisation.  Programs
// check a list and then name it, which checks it again; the verdict
// depends on nothing but these bits, so an identical list is closed too.
struct ClosedList {
  std::vector<SymOp> ops;
  std::vector<Centring> cen;

  bool same(std::int32_t n, const SymOp* o, std::int32_t ncen, const Centring* c) const {
    return static_cast<std::size_t>(n) == ops.size() && static_cast<std::size_t>(ncen) == cen.size() &&
           std::memcmp(ops.data(), o, ops.size() * sizeof(SymOp)) == 0 &&
           std::memcmp(cen.data(), c, cen.size() * sizeof(Centring)) == 0;
  }
  void remember(std::int32_t n, const SymOp* o, std::int32_t ncen, const Centring* c) {
    ops.assign(o, o + n);
    cen.assign(c, c + ncen);
  }
};
ClosedList last_closed;

}  // namespace

void checkgroup(std::int32_t n, SymOp* ops, std::int32_t ncen, const Centring* cen) {
  for (std::int32_t i = 1; i <= n; ++i) {
    SymOp& op = opat(ops, i);
    if (std::fabs(detop(op)) != 1.0f) {
      heading("  The offensive operator is:");
      listops(1, &op);
      diag::errmes(rescale_message);
    }
    for (int r = 1; r <= 3; ++r) op.t(r) = wrap_unit(op.t(r));
  }
  bool has_identity = false;
  for (std::int32_t i = 1; i <= n && !has_identity; ++i) has_identity = identity(opat(ops, i));
  if (!has_identity) {
    heading(" The defective list of symmetry operators is:");
    listops(n, ops);
    diag::errmes(no_identity_message);
  }
  std::vector<Centring> c12v(static_cast<std::size_t>(ncen > 0 ? ncen : 0));
  for (std::size_t k = 0; k < c12v.size(); ++k)
    for (std::size_t r = 0; r < 3; ++r) c12v[k][r] = cen[k][r] / 12.0f;
  const Centring* c12 = c12v.data();

  if (n > 0 && ncen >= 0 && last_closed.same(n, ops, ncen, cen)) return;
  if (!(small_integer_rotations(n, ops) && check_closure_indexed(n, ops, ncen, cen, c12))) {
    for (std::int32_t i = 1; i <= n; ++i)
      for (std::int32_t j = 1; j <= n; ++j)
        if (!product_in_list(n, ops, ncen, c12, i, j)) missing_product(n, ops, i, j);
  }
  if (n > 0 && ncen >= 0) last_closed.remember(n, ops, ncen, cen);
}

void findlatticeclass(std::int32_t n, const SymOp* ops, FixedText<4>& latclass) {
  std::array<std::int32_t, 6> item{};
  std::array<float, 6> number{};
  std::array<bool, 6> good{};
  getconstrainttable(n, ops, item, number, good);
  for (std::int32_t c = 0; c < nlatclass; ++c) {
    bool match = true;
    for (std::size_t j = 0; j < 6 && match; ++j) {
      match = good[j] == mastergood[c][j] &&
              (!good[j] || (item[j] == masteritem[c][j] && number[j] == masternumber[c][j]));
    }
    if (match) {
      latclass = latclassname[c];
      return;
    }
  }
  heading(" The current symmetry operators are:");
  listops(n, ops);
  diag::internalerror(no_latclass_message);
}

void findpointgroup(std::int32_t n, const SymOp* ops, const FixedText<4>& latclass, FixedText<4>& ptgroup) {
  bool twofold = false, across_c = false, fourfold = false, sixfold = false;
  for (std::int32_t p = 1; p <= n; ++p) {
    const SymOp& op = opat(ops, p);
    const float det = detop(op);
    if (symmetric(std::span<const float, 9>(op.e.data(), 9)) && det == 1.0f &&
        !(op.r(1, 1) == 1.0f && op.r(2, 2) == 1.0f && op.r(3, 3) == 1.0f))
      twofold = true;
    if (op.r(3, 3) == -1.0f && op.r(1, 2) == op.r(2, 1) && det == 1.0f) across_c = true;
    if (op.r(1, 1) == 0.0f && op.r(1, 2) == -1.0f && op.r(2, 1) == 1.0f && op.r(2, 2) == 0.0f &&
        op.r(3, 3) == 1.0f)
      fourfold = true;
    if (op.r(1, 1) == 1.0f && op.r(1, 2) == -1.0f && op.r(2, 1) == 1.0f && op.r(2, 2) == 0.0f &&
        op.r(3, 3) == 1.0f)
      sixfold = true;
  }
  const std::string_view c = latclass.view();
  if (c == "TRIC")
    ptgroup = "Ci  ";
  else if (c == "MONC")
    ptgroup = twofold ? "C2hC" : "CmC ";
  else if (c == "MONB")
    ptgroup = twofold ? "C2hB" : "CmB ";
  else if (c == "MONA")
    ptgroup = twofold ? "C2hA" : "CmA ";
  else if (c == "ORTH")
    ptgroup = "D2h ";
  else if (c == "TETR")
    ptgroup = across_c ? "D4h " : "C4h ";
  else if (c == "TRIG")
    ptgroup = sixfold ? (across_c ? "D6h " : "C6h ") : (across_c ? "D3d " : "C3i ");
  else if (c == "RHOM")
    ptgroup = across_c ? "R1/2" : "R1  ";
  else if (c == "CUBI")
    ptgroup = fourfold ? "Oh  " : "Th  ";
  else
    ptgroup = ",,,,";
}

void classifyops(std::int32_t n, SymOp* ops, std::int32_t ncen, const Centring* cen, FixedText<4>& latclass,
                 FixedText<4>& ptgroup) {
  checkgroup(n, ops, ncen, cen);
  findlatticeclass(n, ops, latclass);
  findpointgroup(n, ops, latclass, ptgroup);
}

void subtractop(std::int32_t& n, SymOp* ops, const SymOp& op) {
  if (n > SUBTRACTMAX) diag::internalerror(subtract_too_long_message(n));
  const std::int32_t k = findop(n, ops, op);
  if (k == -1) diag::internalerror(not_in_group_message);
  // Without an exact identity nothing is protected (e stays -1).
  std::int32_t e = -1;
  for (std::int32_t p = 1; p <= n; ++p)
    if (identity(opat(ops, p))) e = p;

  const auto un = static_cast<std::size_t>(n);
  std::vector<std::int32_t> table(un * un);
  auto T = [&](std::int32_t a, std::int32_t b) -> std::int32_t& {
    return table[static_cast<std::size_t>(a - 1) * un + static_cast<std::size_t>(b - 1)];
  };
  SymOp p;
  for (std::int32_t a = 1; a <= n; ++a) {
    for (std::int32_t b = 1; b <= n; ++b) {
      multop(opat(ops, a), opat(ops, b), p);
      T(a, b) = findop(n, ops, p);
      if (T(a, b) == -1) {
        heading(" Operators currently being used:");
        listops(n, ops);
        diag::errmes(not_a_group_message);
      }
    }
  }

  std::vector<char> removed(un + 1, 0);
  auto is_removed = [&](std::int32_t a) { return removed[static_cast<std::size_t>(a)] != 0; };
  // One marking pass; true when it marked something new.
  auto pass = [&] {
    bool marked = false;
    for (std::int32_t a = 1; a <= n; ++a) {
      if (is_removed(a)) continue;
      for (std::int32_t b = 1; b <= n; ++b) {
        if ((!is_removed(b) || b == e) && is_removed(T(a, b))) {
          const std::int32_t victim = detop(opat(ops, a)) < 0.0f ? a : b;
          if (!is_removed(victim) && victim != e) marked = true;
          removed[static_cast<std::size_t>(victim)] = 1;
        }
      }
    }
    return marked;
  };
  removed[static_cast<std::size_t>(k)] = 1;
  // One pass can leave a list that is not a group ({1, 4+, 2, 4-} less 4-
  // leaves {1, 4+}): passes repeat, the identity kept between them as at
  // the end, until one marks nothing new.
  if (pass()) {
    do {
      if (e != -1) removed[static_cast<std::size_t>(e)] = 0;
    } while (pass());
  }
  if (e != -1) removed[static_cast<std::size_t>(e)] = 0;

  std::int32_t kept = 0;
  for (std::int32_t a = 1; a <= n; ++a)
    if (!removed[static_cast<std::size_t>(a)]) opat(ops, ++kept) = opat(ops, a);
  n = kept;
}

}  // namespace zan::sym
