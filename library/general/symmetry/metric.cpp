/*
 * Works out which metric tensor components a list of rotations forces to zero or ties to another
 * component by a factor. A rotation must leave the metric unchanged, so each operator gives six
 * linear equations, one per component. Each equation is solved for its own component and recorded
 * in the caller's arrays, which Table only references; a consistency step then redirects ties
 * towards lower-numbered components. An equation with more than one remaining term is printed and
 * raised as an internal error.
 */
#include "library/general/symmetry/metric.hpp"

#include <cmath>
#include <cstring>

#include "library/base/format.hpp"
#include "library/base/output.hpp"
#include "library/general/diag/internalerror.hpp"
#include "library/general/symmetry/symtext.hpp"

namespace zan::sym {

namespace {

constexpr float small = 1.0e-5f;

// Component numbers from 1, one shift for the three arrays.
struct Table {
  std::array<std::int32_t, 6>& item;
  std::array<float, 6>& number;
  std::array<bool, 6>& good;
  std::int32_t& it(std::int32_t j) { return item[static_cast<std::size_t>(j - 1)]; }
  float& num(std::int32_t j) { return number[static_cast<std::size_t>(j - 1)]; }
  bool& ok(std::int32_t j) { return good[static_cast<std::size_t>(j - 1)]; }

  // The first relation found for a component stays; a later one naming a different component
  // changes nothing.
  void record(std::int32_t j, std::int32_t to, float f) {
    if (!ok(j)) {
      ok(j) = true;
      it(j) = to;
      num(j) = f;
    } else if (it(j) == to && num(j) != f) {
      // Two factors for one relation: only zero satisfies both.
      it(j) = 0;
      num(j) = 0.0f;
    }
  }

  // The pass is a function of the table alone, and over a list the table
  // cycles through a few states: the outcomes of recent passes are kept
  // and reused, compared bit for bit.
  struct State {
    std::array<std::int32_t, 6> item;
    std::array<float, 6> number;
    std::array<bool, 6> good;
    bool operator==(const State& o) const {
      return item == o.item && good == o.good &&
             std::memcmp(number.data(), o.number.data(), sizeof(float) * 6) == 0;
    }
  };
  static constexpr std::size_t memo_size = 8;
  std::array<State, memo_size> memo_in{}, memo_out{};
  std::size_t memo_count = 0, memo_next = 0;

  void consistency() {
    // The snapshot must precede the pass, which rewrites the arrays in place.
    const State in{item, number, good};
    for (std::size_t e = 0; e < memo_count; ++e) {
      if (memo_in[e] == in) {
        item = memo_out[e].item;
        number = memo_out[e].number;
        good = memo_out[e].good;
        return;
      }
    }
    pass();
    memo_in[memo_next] = in;
    memo_out[memo_next] = State{item, number, good};
    memo_next = (memo_next + 1) % memo_size;
    if (memo_count < memo_size) ++memo_count;
  }

  void pass() {
    for (std::int32_t c = 1; c <= 6; ++c) {
      // Only ties to zero or a lower number are followed, so whatever depends on c inherits its
      // target and the product of both factors.
      if (!(ok(c) && it(c) < c)) continue;
      for (std::int32_t m = 1; m <= 6; ++m) {
        if (!ok(m) || m == c || it(m) != c) continue;
        num(m) = num(m) * num(c);
        it(m) = it(c);
        // Substitution has given g_m = f * g_m: a factor of 1 leaves m free, any other forces both
        // components to zero.
        if (it(m) == m) {
          if (num(m) != 1.0f) {
            it(c) = 0;
            num(c) = 0.0f;
            it(m) = 0;
            num(m) = 0.0f;
          } else {
            ok(m) = false;
          }
        }
      }
    }
    for (std::int32_t c = 1; c <= 6; ++c) {
      if (!ok(c)) continue;
      for (std::int32_t m = c + 1; m <= 6; ++m) {
        if (!ok(m) || it(c) != m || it(m) != c) continue;
        if (1.0f / num(c) == num(m)) {
          ok(c) = false;  // the later component keeps the relation
        } else {
          it(c) = 0;
          num(c) = 0.0f;
          it(m) = 0;
          num(m) = 0.0f;
        }
      }
    }
  }
};

}  // namespace

std::string equation_text(std::int32_t j, const std::array<float, 6>& c) {
  std::string s(component_label(j));
  s += " = ";
  for (std::int32_t m = 1; m <= 6; ++m) {
    const float v = c[static_cast<std::size_t>(m - 1)];
    if (!(std::fabs(v) > small)) continue;
    s += " + ";
    put_f(s, static_cast<double>(v), 4, 1);
    s += '*';
    s += component_label(m);
  }
  // Pads short equations with blanks and cuts long ones at 80 characters.
  s.resize(80, ' ');
  return s;
}

void getconstrainttable(std::int32_t n, const SymOp* ops, std::array<std::int32_t, 6>& item,
                        std::array<float, 6>& number, std::array<bool, 6>& good) {
  Table t{item, number, good};
  // The other two arrays are not cleared, so their entries count only where good is true.
  good.fill(false);
  for (std::int32_t i = 1; i <= n; ++i) {
    const SymOp& op = opat(ops, i);
    for (std::int32_t j = 1; j <= 6; ++j) {
      const std::int32_t p = index[0][j - 1], q = index[1][j - 1];
      const float a1 = op.r(1, p), a2 = op.r(2, p), a3 = op.r(3, p);
      const float b1 = op.r(1, q), b2 = op.r(2, q), b3 = op.r(3, q);
      // Coefficients of g11, g12, g13, g22, g23, g33 in the transformed component; each mixed sum
      // merges a symmetric pair such as g12 and g21.
      std::array<float, 6> c = {a1 * b1, a1 * b2 + b1 * a2, a1 * b3 + b1 * a3,
                                a2 * b2, a2 * b3 + b2 * a3, a3 * b3};
      float& cj = c[static_cast<std::size_t>(j - 1)];
      if (std::fabs(cj) > small) {
        // Moves the component's own term to the left: g12 = -g12 - g22 has d = 2 and becomes g12 =
        // -0.5 * g22.
        const float d = 1.0f - cj;
        if (std::fabs(d) <= small) continue;  // g_j = g_j + ...: nothing to learn
        for (std::int32_t m = 1; m <= 6; ++m)
          if (m != j) c[static_cast<std::size_t>(m - 1)] /= d;
        cj = 0.0f;
      }
      std::int32_t terms = 0, k = 0;
      for (std::int32_t m = 1; m <= 6; ++m) {
        if (std::fabs(c[static_cast<std::size_t>(m - 1)]) > small) {
          ++terms;
          k = m;
        }
      }
      if (terms >= 2) {
        heading(" This equation is too complicated!");
        std::string line = " ";
        line += equation_text(j, c);
        out().line(line);
        diag::internalerror("Problem handling the metric constraints!");
      }
      if (terms == 0) {
        t.record(j, 0, 0.0f);
      } else {
        const float ck = c[static_cast<std::size_t>(k - 1)];
        t.record(j, k, ck);
        // The inverse tie is offered too, and takes effect if k has no relation yet.
        t.record(k, j, 1.0f / ck);
      }
      t.consistency();
    }
  }
  // One pass can leave a chain: with g11 tied to g12, g12 to g22 and g22 zero, it clears g12 only
  // after g12's own turn, so g11 needs another pass.
  t.consistency();
}

}  // namespace zan::sym
