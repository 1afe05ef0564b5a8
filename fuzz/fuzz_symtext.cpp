// Lattice codes through interpretlattice, and operators through op2a and
// listops.  An operator with small integer coefficients and a translation
// that has a fraction text reads back from its text as the same operator.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz/harness.hpp"
#include "library/general/symmetry/symtext.hpp"

namespace {

using zan::fuzz::check;
using zan::sym::SymOp;

// The inverse of op2a for what it writes: rows such as "-X+2Y + 1/2".
std::optional<SymOp> read_op(std::string_view t) {
  SymOp op;
  std::size_t i = 0;
  auto skip = [&] {
    while (i < t.size() && t[i] == ' ') ++i;
  };
  for (int row = 1; row <= 3; ++row) {
    skip();
    bool any = false;
    for (;;) {
      skip();
      if (i >= t.size() || t[i] == ',') break;  // a row without terms
      int sign = 1;
      // A sign touching its term belongs to a coefficient; a sign followed by a blank opens the
      // translation. In "-X+2Y + 1/2" the first two signs give -1 for X and 2 for Y, and the third
      // leaves the loop.
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        // " + 1/2" after the terms is the translation.
        if (i + 1 < t.size() && t[i + 1] == ' ') break;
        sign = t[i] == '-' ? -1 : 1;
        ++i;
      } else if (any) {
        // Terms after the first need a sign: "X Y" stops at Y, and the test for a comma or the end
        // of the text then refuses it.
        break;
      }
      long c = 1;
      if (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        c = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') c = c * 10 + (t[i++] - '0');
      }
      if (i >= t.size() || t[i] < 'X' || t[i] > 'Z') return std::nullopt;
      op.r(row, t[i] - 'X' + 1) = static_cast<float>(sign * c);
      ++i;
      any = true;
    }
    skip();
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      const int sign = t[i] == '-' ? -1 : 1;
      ++i;
      skip();
      if (i + 3 > t.size() || t[i + 1] != '/') return std::nullopt;
      const int num = t[i] - '0', den = t[i + 2] - '0';
      if (den != 2 && den != 3 && den != 4 && den != 6) return std::nullopt;
      // Each accepted denominator divides 12, so 3/4 becomes 3 * 3 = 9 and then 9 / 12. one_input
      // makes its translations by the same division, so the two can be compared exactly.
      op.t(row) = static_cast<float>(sign * num * (12 / den)) / 12.0f;
      i += 3;
    }
    skip();
    if (row < 3) {
      if (i >= t.size() || t[i] != ',') return std::nullopt;
      ++i;
    }
  }
  skip();
  if (i != t.size()) return std::nullopt;
  return op;
}

bool has_fraction(std::int64_t n) { return zan::sym::fraction_text(n) != "***"; }

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  zan::fuzz::Bytes in(data, size);
  const std::uint8_t mode = in.byte();

  // The lattice code: four bytes as they come.
  std::string code;
  for (int k = 0; k < 4; ++k) code += static_cast<char>(in.byte());
  if (mode & 1) code = code.substr(0, 1);
  std::int32_t ncen = 0;
  zan::sym::Centring cen[4];
  // The hook set by fresh_input throws instead of ending the process, so a refused code still lets
  // the operator part below run.
  try {
    zan::sym::interpretlattice(zan::FixedText<4>(code), ncen, cen);
    check(ncen >= 1 && ncen <= 4, "centring count");
    check(cen[0][0] == 0 && cen[0][1] == 0 && cen[0][2] == 0, "first centring is not the identity");
  } catch (const zan::fuzz::ProcessEnded& e) {
    check(e.status == 1, "status of an illegal lattice code");
  }

  SymOp op;
  // Bit 1 of mode clear gives whole coefficients from -9 to 9 and translations from -11/12 to
  // 11/12. Set, it gives raw bit patterns, for which no reading back is asked.
  const bool clean = (mode & 2) == 0;
  for (float& x : op.e) {
    x = clean ? static_cast<float>(static_cast<int>(in.byte() % 19) - 9) : in.raw_float();
  }
  if (clean) {
    for (int r = 1; r <= 3; ++r) op.t(r) = static_cast<float>(static_cast<int>(in.byte() % 23) - 11) / 12.0f;
  }
  const zan::FixedText<60> text = zan::sym::op2a(op);
  // Writable means that each translation, rounded to twelfths, is zero or has a fraction text.
  bool writable = true;
  for (int r = 1; r <= 3; ++r)
    writable =
        writable && (zan::sym::nint(12.0f * op.t(r)) == 0 || has_fraction(zan::sym::nint(12.0f * op.t(r))));
  if (clean && writable) {
    auto back = read_op(text.trimmed());
    check(back.has_value(), "the text of an operator does not read back");
    check(*back == op, "the text of an operator reads back as another one");
  }
  try {
    zan::sym::listops(1, &op);
  } catch (const zan::fuzz::ProcessEnded& e) {
    // A refusal needs a translation without a fraction text, but such a translation need not be
    // refused.
    check(!writable && e.status == 1, "listops ended the process for a writable operator");
  }
  return 0;
}

}  // namespace

ZAN_FUZZ_TARGET(symtext, one_input)
