// The crystal tables: the unit cell, the grid and the current space group,
// one global `crystal` (numbers) and one `ccrystal` (texts), defined once in
// crystal.cpp.  The cell members come first, then the space group.
#pragma once

#include <array>
#include <cstdint>

#include "library/base/fixed_text.hpp"
#include "library/general/symmetry/symop.hpp"

namespace zan::sym {

// Operators of a space group without its centring translations.
inline constexpr std::int32_t OPMAX = 48;

// A centring translation in twelfths of a cell edge (6 = 1/2, 4 = 1/3).
using Centring = std::array<float, 3>;

struct Crystal {
  // ---- unit cell, grid and resolution settings --------------------------
  // Zero until `celmak` runs, so nothing reads an undefined cell (cell.hpp).
  std::int32_t cellset = 0;
  std::array<float, 6> cell{};   // a, b, c; alpha, beta, gamma (degrees)
  std::array<float, 6> rcell{};  // a*, b*, c*; cos alpha*, cos beta*, cos gamma*
  float cellvol = 0.0f;
  std::array<float, 6> cmat{};   // fractional -> "C", lower triangle by rows
  std::array<float, 6> cinv{};   // "C" -> fractional, lower triangle by rows
  std::array<float, 6> bmat{};   // fractional -> "B", upper triangle by rows
  std::array<float, 6> binv{};   // "B" -> fractional, upper triangle by rows
  std::array<float, 6> gmet{};   // g11, g12, g13, g22, g23, g33
  std::array<float, 6> rgmet{};  // the reciprocal metric tensor, same order
  std::int32_t gridset = 0;
  std::array<std::int32_t, 3> grid{-9999, -9999, -9999};
  // Held for the programs, which alone give them meaning; `clrrsl` resets.
  std::int32_t rslint1 = 0;
  float rslflt1 = -9999.0f;
  float rslflt2 = -9999.0f;
  std::int32_t rslint2 = 0;
  float rslflt3 = -9999.0f;

  // ---- current space group ----------------------------------------------
  // The state `clrspc` leaves: the primitive group with the identity alone.
  std::int32_t nops = 1;
  // One operator per coset of the centring translations, translations
  // fractional.
  std::array<SymOp, OPMAX> ops{identity_op};
  std::int32_t ncen = 1;
  // cen[0] is always (0, 0, 0).
  std::array<Centring, OPMAX> cen{};
};
extern Crystal crystal;

struct CCrystal {
  // ---- current space group ----------------------------------------------
  // One label per operator slot, set by the programs; read by the naming of
  // symmetry codes.
  std::array<FixedText<4>, OPMAX> oplabel{FixedText<4>("IDEN")};
  FixedText<4> latcode{"P"};
  // ",,,," until classified.
  FixedText<4> latclass{",,,,"};
  FixedText<4> ptgroup{",,,,"};
};
extern CCrystal ccrystal;

}  // namespace zan::sym
