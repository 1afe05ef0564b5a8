#include "library/general/symmetry/symtext.hpp"

#include <cstdlib>

#include "library/base/format.hpp"
#include "library/base/output.hpp"
#include "library/general/diag/internalerror.hpp"

namespace zan::sym {

namespace {

constexpr char letters[] = {'X', 'Y', 'Z'};

// The terms of output coordinate i, then its translation, as both text forms
// write them.  Returns false when the translation has no fraction text.
bool put_row(std::string& s, const SymOp& op, int i) {
  bool any = false;
  for (int j = 1; j <= 3; ++j) {
    const std::int64_t c = nint(op.r(i, j));
    if (c == 0) continue;
    if (c < 0) {
      s += '-';
    } else if (any) {
      s += '+';
    }
    // Space-group rotations have single-digit coefficients; a larger one is
    // written in full rather than misread (its magnitude unsigned, since
    // nint gives the most negative integer for a huge or infinite entry).
    const std::uint64_t m = c < 0 ? 0 - static_cast<std::uint64_t>(c) : static_cast<std::uint64_t>(c);
    if (m != 1) s += std::to_string(m);
    s += letters[j - 1];
    any = true;
  }
  const std::int64_t n = nint(12.0f * op.t(i));
  if (n == 0) return true;
  s += n > 0 ? " + " : " - ";
  const std::string_view f = fraction_text(n);
  s += f;
  return f != "***";
}

}  // namespace

std::string_view fraction_text(std::int64_t n) {
  switch (n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n)) {
    case 2:
      return "1/6";
    case 3:
      return "1/4";
    case 4:
      return "1/3";
    case 6:
      return "1/2";
    case 8:
      return "2/3";
    case 9:
      return "3/4";
    case 10:
      return "5/6";
    default:
      return "***";
  }
}

FixedText<60> op2a(const SymOp& op) {
  std::string s = " ";
  for (int i = 1; i <= 3; ++i) {
    put_row(s, op, i);
    if (i < 3) s += ",  ";
  }
  return FixedText<60>(s);
}

void listops(std::int32_t n, const SymOp* ops) {
  bool illegal = false;
  for (std::int32_t p = 1; p <= n; ++p) {
    const SymOp& op = opat(ops, p);
    std::string field;
    for (int i = 1; i <= 3; ++i) {
      // Each equation starts in its own column; a longer one is cut there.
      field.resize(static_cast<std::size_t>(18 * (i - 1) + 1), ' ');
      field += letters[i - 1];
      field += "' = ";
      if (!put_row(field, op, i)) illegal = true;
      if (i < 3) field += ",  ";
    }
    std::string line = "     Position";
    put_i(line, p, 3);
    line += ":  ";
    put_a(line, FixedText<60>(field).view(), 60);
    out().line(line);
  }
  if (illegal) diag::internalerror(illegal_list_message);
}

void heading(std::string_view text) {
  out().finish_line();
  out().end_line();
  out().line(text);
}

std::string illegal_lattice_message(const FixedText<4>& code) {
  return std::string(code.view()) + "is an illegal lattice code in routine INTERPRET LATTICE.";
}

void interpretlattice(const FixedText<4>& code, std::int32_t& ncen, Centring* cen) {
  struct Lattice {
    char code;
    std::int32_t n;
    Centring t[4];
  };
  static constexpr Lattice table[] = {
      {'P', 1, {{0, 0, 0}}},
      {'A', 2, {{0, 0, 0}, {0, 6, 6}}},
      {'B', 2, {{0, 0, 0}, {6, 0, 6}}},
      {'C', 2, {{0, 0, 0}, {6, 6, 0}}},
      {'I', 2, {{0, 0, 0}, {6, 6, 6}}},
      {'R', 3, {{0, 0, 0}, {4, 8, 8}, {8, 4, 4}}},
      {'F', 4, {{0, 0, 0}, {0, 6, 6}, {6, 0, 6}, {6, 6, 0}}},
  };
  for (const Lattice& lat : table) {
    if (code == FixedText<4>(std::string_view(&lat.code, 1))) {
      ncen = lat.n;
      for (std::int32_t k = 0; k < lat.n; ++k) cen[k] = lat.t[k];
      return;
    }
  }
  diag::internalerror(illegal_lattice_message(code));
}

void clrspc() {
  ccrystal.latcode = FixedText<4>("P");
  crystal.nops = 1;
  crystal.ops[0] = identity_op;
  crystal.ncen = 1;
  crystal.cen[0] = {0.0f, 0.0f, 0.0f};
  ccrystal.oplabel[0] = FixedText<4>("IDEN");
  ccrystal.latclass = FixedText<4>(",,,,");
  ccrystal.ptgroup = FixedText<4>(",,,,");
}

}  // namespace zan::sym
