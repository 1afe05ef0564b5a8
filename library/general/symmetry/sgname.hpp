// The symbol of the current space group: lattice letter, blank, and the
// rotation and screw axes that the point-group class calls for.  Mirrors and
// glides are named only where a monoclinic class has no two-fold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "library/base/fixed_text.hpp"
#include "library/general/symmetry/symop.hpp"

namespace zan::sym {

// The reference rotations searched for by rotation alone (findop).
inline constexpr SymOp c2haop = make_op(1, 0, 0, 0, -1, 0, 0, 0, -1);  // 2 along a
inline constexpr SymOp c2hbop = make_op(-1, 0, 0, 0, 1, 0, 0, 0, -1);  // 2 along b
inline constexpr SymOp c2hcop = make_op(-1, 0, 0, 0, -1, 0, 0, 0, 1);  // 2 along c
inline constexpr SymOp c4hop = make_op(0, -1, 0, 1, 0, 0, 0, 0, 1);    // 4 along c
inline constexpr SymOp c6hop = make_op(1, -1, 0, 1, 0, 0, 0, 0, 1);    // 6 along c, hexagonal
inline constexpr SymOp c3iop = make_op(0, -1, 0, 1, -1, 0, 0, 0, 1);   // 3 along c, hexagonal
inline constexpr SymOp d3daop = make_op(1, 0, 0, 1, -1, 0, 0, 0, -1);  // marks 3 1 2
inline constexpr SymOp d3dabop = make_op(0, 1, 0, 1, 0, 0, 0, 0, -1);  // marks 3 2 1

// Classifies the current group (which checks it and normalises its
// translations) and writes its 11-character symbol, e.g. "P 21 21 21 ".
// A screw is read from the smallest axial translation among an operator's
// centring translates, so the symbol does not depend on which translate the
// list holds.  Any failure ends the process.
void getsgname(FixedText<11>& name);

// The report texts, built in one place each.
std::string centring_count_message(std::int32_t ncen);
std::string unknown_class_message(const FixedText<4>& ptgroup);
std::string unknown_translation_message(const FixedText<4>& ptgroup);
inline constexpr std::string_view first_centring_message =
    "The first centering operator is not the identity operator in GetSGName.";
inline constexpr std::string_view second_centring_message =
    "We have two centering operators but the second is not recognized in GetSGName.";
inline constexpr std::string_view required_message = "Required operator not there in GetSGName!";
inline constexpr std::string_view required_fourfold_message =
    "Required operator not there in GetSGName!  Four-fold in D4h.";
inline constexpr std::string_view required_twofold_message =
    "Required operator not there in GetSGName!  Two-fold in D4h.";
inline constexpr std::string_view required_short_message = "Required operator not there!";

}  // namespace zan::sym
