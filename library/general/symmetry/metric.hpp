// Which components of the metric tensor a group's rotations fix, and how:
// each constrained component is zero or a multiple of one other component.
// The lattice classes are recognised from this table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/general/symmetry/symop.hpp"

namespace zan::sym {

// Component j (from 1) of the metric tensor is G(index[0][j-1], index[1][j-1]).
inline constexpr std::int32_t index[2][6] = {{1, 1, 1, 2, 2, 3}, {1, 2, 3, 2, 3, 3}};
// Three characters per component: g11 g12 g13 g22 g23 g33.
inline constexpr std::string_view label = "g11g12g13g22g23g33";
inline constexpr std::string_view component_label(std::int32_t j) {
  return label.substr(static_cast<std::size_t>(3 * (j - 1)), 3);
}

// g_j = number(j) * g_item(j) (or 0) for every component j with good(j)
// (arrays indexed by component number less one), from
// the invariance G = R^T G R of every rotation of the list.  An equation
// with more than one other term ends the process after listing it.
void getconstrainttable(std::int32_t n, const SymOp* ops, std::array<std::int32_t, 6>& item,
                        std::array<float, 6>& number, std::array<bool, 6>& good);

// The line written for an equation too complicated for the table: label,
// " = " and the terms; 80 characters.
std::string equation_text(std::int32_t j, const std::array<float, 6>& c);

}  // namespace zan::sym
