#include "library/general/symmetry/symcode.hpp"

#include "library/general/diag/internalerror.hpp"
#include "library/general/diag/report.hpp"
#include "library/general/symmetry/crystal.hpp"
#include "library/math/invert.hpp"
#include "library/math/matmul.hpp"

namespace zan::sym {

constinit Transformation transformation;
constinit CTransformation ctransformation;

namespace {

[[noreturn]] void no_free_record() {
  diag::allocationerror("SYCMAX", "molecular transformations defined in transformation");
}

void check_range(std::int32_t r) {
  if (r < 1 || r > SYCMAX) diag::internalerror(record_out_of_range_message);
}

// The successor of r in its list, checked to be -1 or a record; `steps`
// counts the records walked so that a list that loops ends the run.
std::int32_t step(std::int32_t r, std::int32_t& steps) {
  if (++steps > SYCMAX) diag::internalerror(list_cycle_message);
  const std::int32_t n = transformation.sycnext[r];
  if (n != -1) check_range(n);
  return n;
}

// The record of that name in the list from head, or -1.
std::int32_t find(const SycName& name, std::int32_t head) {
  if (head == -1) return -1;
  check_range(head);
  std::int32_t steps = 0;
  for (std::int32_t r = head; r != -1; r = step(r, steps))
    if (ctransformation.sycname[r] == name) return r;
  return -1;
}

}  // namespace

void clrsyc() {
  Transformation& t = transformation;
  t.sycop[1] = identity_op;
  t.sycinv[1] = identity_op;
  t.sycb[1] = 0.0f;
  t.sycocc[1] = 0.0f;
  t.sycsgop[1] = 1;
  t.sycset[1] = 1;
  t.sycnext[1] = -1;
  ctransformation.sycname[1] = SycName();
  for (std::int32_t r = 2; r <= SYCMAX; ++r) {
    t.sycnext[r] = r < SYCMAX ? r + 1 : -1;
    t.sycsgop[r] = -1;
    t.sycset[r] = 0;
  }
  t.sycfree = 2;
  t.sycspare = -1;
}

std::int32_t getsyc(const SycName& name, std::int32_t& head) {
  const std::int32_t found = find(name, head);
  if (found != -1) return found;
  Transformation& t = transformation;
  const std::int32_t r = t.sycfree;
  if (r == -1) no_free_record();
  check_range(r);
  const std::int32_t after = t.sycnext[r];
  if (after != -1) check_range(after);
  t.sycfree = after;
  ctransformation.sycname[r] = name;
  t.sycset[r] = 0;
  t.sycsgop[r] = -1;
  // The empty list (-1) is the identity alone: the new record goes in
  // front of record 1 there too, so that every list ends at record 1.
  t.sycnext[r] = head == -1 ? 1 : head;
  head = r;
  return r;
}

bool sycexists(std::string_view name, std::int32_t head) {
  if (head == -1) return false;
  check_range(head);
  std::int32_t steps = 0;
  for (std::int32_t r = head; r != -1; r = step(r, steps))
    if (blank_equal(ctransformation.sycname[r].view(), name)) return true;
  return false;
}

void maksyc(const SycName& name, std::int32_t& head, const SymOp& op, float bshift, float occshift) {
  // Record 1 belongs to every list: only what it already holds may go in.
  if (find(name, head) == 1 && !(op == identity_op && bshift == 0.0f && occshift == 0.0f))
    diag::internalerror(identity_record_message);

  // The inverse first, so that a singular rotation changes nothing.
  double a[9], ainv[9];
  for (int i = 0; i < 9; ++i) a[i] = static_cast<double>(op.e[static_cast<std::size_t>(i)]);
  math::invert(a, ainv, 3, 3);
  SymOp inv;
  for (int i = 0; i < 9; ++i) inv.e[static_cast<std::size_t>(i)] = static_cast<float>(ainv[i]);
  float t[3] = {op.t(1), op.t(2), op.t(3)}, rt[3];
  math::matmul(inv.e.data(), 3, 3, t, 3, 1, rt);
  for (int i = 1; i <= 3; ++i) inv.t(i) = -rt[i - 1];

  const std::int32_t r = getsyc(name, head);
  if (r == 1) return;  // already exactly this, zero translations unsigned
  Transformation& x = transformation;
  x.sycset[r] = 1;
  x.sycop[r] = op;
  x.sycinv[r] = inv;
  x.sycb[r] = bshift;
  x.sycocc[r] = occshift;
}

void freesyclist(std::int32_t& head) {
  if (head == -1) return;
  check_range(head);
  Transformation& t = transformation;
  std::int32_t steps = 0;
  std::int32_t r = head;
  for (;;) {
    const std::int32_t n = step(r, steps);
    if (n == -1) break;
    t.sycnext[r] = t.sycfree;
    t.sycfree = r;
    r = n;
  }
  head = 1;
  if (r != 1) diag::internalerror(root_not_identity_message);
}

void multsyc(const SymOp& a, const SymOp& b, SymOp& c) {
  SymOp p;
  product_rotation(a, b, p);
  for (int i = 1; i <= 3; ++i) p.t(i) = raw_product_translation(a, b, i);
  c = p;
}

void check_set_record(std::int32_t r) {
  check_range(r);
  if (transformation.sycset[r] != 1) diag::internalerror(record_not_set_message);
}

void check_code_list(std::int32_t head) {
  if (head == -1) return;
  check_range(head);
  std::int32_t steps = 0;
  std::int32_t last = head;
  for (std::int32_t r = head; r != -1; r = step(r, steps)) {
    check_set_record(r);
    last = r;
  }
  if (last != 1) diag::internalerror(root_not_identity_message);
}

void applyops(float* xyz, const std::int32_t* syc, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) check_set_record(syc[i]);
  for (std::int32_t i = 0; i < n; ++i) {
    float* p = xyz + 3 * static_cast<std::ptrdiff_t>(i);
    const float in[3] = {p[0], p[1], p[2]};
    applyop(transformation.sycop[syc[i]], in, p);
  }
}

void reverseops(float* v, const std::int32_t* syc, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) check_set_record(syc[i]);
  for (std::int32_t i = 0; i < n; ++i) {
    float* p = v + 3 * static_cast<std::ptrdiff_t>(i);
    const SymOp& r = transformation.sycinv[syc[i]];
    const float x = p[0], y = p[1], z = p[2];
    for (int k = 1; k <= 3; ++k) p[k - 1] = (r.r(k, 1) * x + r.r(k, 2) * y) + r.r(k, 3) * z;
  }
}

void namesym(std::int32_t op, SycName& out, std::int32_t head) {
  if (op < 1 || op > OPMAX) diag::internalerror(bad_operator_position_message);
  std::int32_t count = 0;
  if (head != -1) {
    check_range(head);
    std::int32_t steps = 0;
    for (std::int32_t r = head; r != -1; r = step(r, steps))
      if (transformation.sycsgop[r] == op) ++count;
  }

  // The label, then "/" at its first blank (after it when it has none).
  SycName base;
  const FixedText<4>& label = ccrystal.oplabel[static_cast<std::size_t>(op - 1)];
  std::size_t q = 4;
  for (std::size_t i = 0; i < 4; ++i) base[i] = label[i];
  for (std::size_t i = 0; i < 4; ++i) {
    if (label[i] == ' ') {
      q = i;
      break;
    }
  }
  base[q] = '/';

  // The plain letter while it is printable ("A" to "~"), unless taken.
  out = base;
  if (count <= '~' - 'A') {
    out[q + 1] = static_cast<char>('A' + count);
    if (find(out, head) == -1) return;
  }

  static constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (char x : alphabet) {
    for (char y : alphabet) {
      out = base;
      out[q + 1] = x;
      out[q + 2] = y;
      if (find(out, head) == -1) return;
    }
  }
  // 3844 names and at most SYCMAX records in a list: never reached.
  diag::internalerror(list_cycle_message);
}

}  // namespace zan::sym
