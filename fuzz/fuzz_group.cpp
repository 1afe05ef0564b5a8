// Operator lists from the bytes through the group check, the classification
// and the naming of the current space group.  A list the check accepts is
// closed: every product of two of its operators, moved by some centring
// translation, is in the list.
#include <cmath>

#include "fuzz/harness.hpp"
#include "library/general/symmetry/crystal.hpp"
#include "library/general/symmetry/group.hpp"
#include "library/general/symmetry/sgname.hpp"

namespace {

using zan::fuzz::check;
using zan::sym::Centring;
using zan::sym::SymOp;

std::int64_t twelfths(float t) { return ((zan::sym::nint(12.0f * t) % 12) + 12) % 12; }

// The closure, tested independently of the library for lists of exact
// twelfths: rotations compared exactly, translations as twelfths modulo 1.
bool closed(std::int32_t n, const SymOp* ops, std::int32_t ncen, const Centring* cen) {
  for (std::int32_t i = 0; i < n; ++i)
    for (std::int32_t j = 0; j < n; ++j) {
      SymOp p;
      zan::sym::multop(ops[i], ops[j], p);
      bool found = false;
      for (std::int32_t k = 0; k < n && !found; ++k) {
        bool same = true;
        for (int m = 0; m < 9 && same; ++m)
          same = ops[k].e[static_cast<std::size_t>(m)] == p.e[static_cast<std::size_t>(m)];
        for (std::int32_t c = 0; c < ncen && same && !found; ++c) {
          bool t = true;
          for (int r = 1; r <= 3 && t; ++r)
            t = (twelfths(p.t(r)) + static_cast<std::int64_t>(cen[c][static_cast<std::size_t>(r - 1)])) %
                    12 ==
                twelfths(ops[k].t(r));
          found = t;
        }
      }
      if (!found) return false;
    }
  return true;
}

int one_input(const std::uint8_t* data, std::size_t size) {
  zan::fuzz::fresh_input();
  zan::fuzz::Bytes in(data, size);
  const std::uint8_t mode = in.byte();
  const bool clean = (mode & 1) == 0;
  auto& x = zan::sym::crystal;
  x.ncen = 1 + in.byte() % 4;
  for (std::int32_t c = 1; c < x.ncen; ++c)
    for (float& t : x.cen[static_cast<std::size_t>(c)])
      t = clean ? static_cast<float>(in.byte() % 12) : in.raw_float();
  x.nops = 1 + in.byte() % zan::sym::OPMAX;
  for (std::int32_t k = 0; k < x.nops; ++k) {
    SymOp& op = x.ops[static_cast<std::size_t>(k)];
    if (k == 0 && (mode & 2) == 0) {
      op = zan::sym::identity_op;
      continue;
    }
    for (int m = 0; m < 9; ++m)
      op.e[static_cast<std::size_t>(m)] =
          clean ? static_cast<float>(static_cast<int>(in.byte() % 3) - 1) : in.raw_float();
    for (int r = 1; r <= 3; ++r)
      op.t(r) = clean ? static_cast<float>(in.byte() % 12) / 12.0f : in.raw_float();
  }
  try {
    zan::sym::checkgroup(x.nops, x.ops.data(), x.ncen, x.cen.data());
    if (clean) check(closed(x.nops, x.ops.data(), x.ncen, x.cen.data()), "an accepted list is not closed");
    zan::FixedText<11> name;
    zan::sym::getsgname(name);
    if (mode & 4) {
      // Take away an operator of the list with everything that regenerates it.
      const SymOp removed = x.ops[static_cast<std::size_t>(in.byte() % x.nops)];
      std::int32_t n = x.nops;
      if (n <= zan::sym::SUBTRACTMAX) zan::sym::subtractop(n, x.ops.data(), removed);
      check(n >= 1 && n <= x.nops, "subtractop count");
      if (clean) check(closed(n, x.ops.data(), x.ncen, x.cen.data()), "what subtractop leaves is not closed");
    }
  } catch (const zan::fuzz::ProcessEnded& e) {
    check(e.status == 1, "status of a symmetry report");
  }
  return 0;
}

}  // namespace

ZAN_FUZZ_TARGET(group, one_input)
