// Crystals and models for the tests and benchmarks of the symmetry copies
// and the neighbour grid: a space group set explicitly (operators, labels,
// centring), random atoms near the origin, and the double-precision images
// that the references compare with.  No test framework here.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "library/general/model/registry.hpp"
#include "library/general/symmetry/cell.hpp"
#include "library/general/symmetry/crystal.hpp"
#include "library/general/symmetry/symcode.hpp"
#include "library/general/symmetry/symtext.hpp"
#include "library/math/mathconst.hpp"
#include "tests/library/general/model/model_state.hpp"

namespace zan::model::test {

struct Group {
  const char* name;
  const char* lattice;
  std::vector<sym::SymOp> ops;  // fractional, identity first
};

inline const std::vector<Group>& groups_for_tests() {
  using sym::make_op;
  static const std::vector<Group> g = {
      {"P1", "P", {sym::identity_op}},
      {"P21", "P", {sym::identity_op, make_op(-1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0.5f, 0)}},
      {"C2", "C", {sym::identity_op, make_op(-1, 0, 0, 0, 1, 0, 0, 0, -1)}},
      {"R3", "R",
       {sym::identity_op, make_op(0, -1, 0, 1, -1, 0, 0, 0, 1), make_op(-1, 1, 0, -1, 0, 0, 0, 0, 1)}},
  };
  return g;
}

// The current space group becomes g, each operator labelled "OPk" (the
// first "IDEN"), whatever state the start-up left.
inline void set_group(const Group& g) {
  sym::clrspc();
  sym::crystal.nops = static_cast<std::int32_t>(g.ops.size());
  for (std::size_t k = 0; k < g.ops.size(); ++k) {
    sym::crystal.ops[k] = g.ops[k];
    sym::ccrystal.oplabel[k] = FixedText<4>(k == 0 ? std::string("IDEN") : "OP" + std::to_string(k + 1));
  }
  sym::interpretlattice(g.lattice, sym::crystal.ncen, sym::crystal.cen.data());
}

// A fresh model (with math, codes and the group's cell set) ready for atoms.
inline void fresh_crystal(const Group& g, float a, float b, float c, float alpha, float beta, float gamma) {
  fresh_model();
  math::initmath();
  sym::clrsyc();
  set_group(g);
  sym::celmak(a, b, c, alpha, beta, gamma);
  catoms.atmsys = 'C';
}

// Atom n of the model, named from its number, defined at xyz ("C").
inline void add_atom(std::int32_t n, const std::array<float, 3>& xyz) {
  const Name4 res = name_of(n / 20);
  const AtomName atom(std::string("A") + std::to_string(n % 20));
  makatm(",,,,", res, atom, "C", 'C', xyz, 10.0f, 1.0f);
}

// n atoms spread uniformly over fractional [-span, span) of the cell.
inline void random_atoms(std::int32_t n, float span, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-span, span);
  for (std::int32_t i = 0; i < n; ++i) {
    std::array<float, 3> f = {u(gen), u(gen), u(gen)};
    sym::fixcor(f, ' ', 'C');
    add_atom(i, f);
  }
}

// The cell's matrices in double, from the stored 4-byte triangles.
struct CellD {
  double m[3][3]{};  // fractional -> "C"
  double w[3][3]{};  // "C" -> fractional
  CellD() {
    const auto& c = sym::crystal.cmat;
    const auto& v = sym::crystal.cinv;
    const int rows[6][2] = {{0, 0}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {2, 2}};
    for (int i = 0; i < 6; ++i) {
      m[rows[i][0]][rows[i][1]] = c[static_cast<std::size_t>(i)];
      w[rows[i][0]][rows[i][1]] = v[static_cast<std::size_t>(i)];
    }
  }
  static std::array<double, 3> times(const double a[3][3], const std::array<double, 3>& x) {
    std::array<double, 3> y{};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) y[static_cast<std::size_t>(i)] += a[i][k] * x[static_cast<std::size_t>(k)];
    return y;
  }
};

// The image in "C" of a point in "C" under operator k (fractional) with
// the added fractional translation d, in double.
inline std::array<double, 3> image_d(const CellD& cd, std::int32_t k, const std::array<double, 3>& d,
                                     const std::array<double, 3>& x) {
  const sym::SymOp& op = sym::crystal.ops[static_cast<std::size_t>(k - 1)];
  const std::array<double, 3> f = CellD::times(cd.w, x);
  std::array<double, 3> g{};
  for (int i = 1; i <= 3; ++i) {
    double s = static_cast<double>(op.t(i)) + d[static_cast<std::size_t>(i - 1)];
    for (int j = 1; j <= 3; ++j) s += static_cast<double>(op.r(i, j)) * f[static_cast<std::size_t>(j - 1)];
    g[static_cast<std::size_t>(i - 1)] = s;
  }
  return CellD::times(cd.m, g);
}

// A code's key: its operator and its added translation in twelfths.
struct CodeKey {
  std::int32_t k;
  std::array<long, 3> t;
  auto operator<=>(const CodeKey&) const = default;
};

// The key of record r, recovered from its Cartesian translation.
inline CodeKey key_of(const CellD& cd, std::int32_t r) {
  const sym::SymOp& op = sym::transformation.sycop[r];
  const std::int32_t k = sym::transformation.sycsgop[r];
  const std::array<double, 3> f = CellD::times(cd.w, {op.t(1), op.t(2), op.t(3)});
  CodeKey key{k, {}};
  const sym::SymOp& base = sym::crystal.ops[static_cast<std::size_t>(k - 1)];
  for (int i = 0; i < 3; ++i)
    key.t[static_cast<std::size_t>(i)] = std::lround(12.0 * (f[static_cast<std::size_t>(i)] - base.t(i + 1)));
  return key;
}

}  // namespace zan::model::test
