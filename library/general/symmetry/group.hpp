// Whether an operator list with its centring translations is a group, its
// lattice class (from the metric constraints) and point-group class (from
// the rotations present), and the removal of an operator together with
// everything that would bring it back.  Failures list the offending
// operators and end the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "library/base/fixed_text.hpp"
#include "library/general/symmetry/crystal.hpp"
#include "library/general/symmetry/symop.hpp"

namespace zan::sym {

// The nine lattice classes, tried in order, as patterns over the constraint
// table of getconstrainttable: constrained, tied-to component (0 for zero
// or free) and factor, component fastest.
inline constexpr std::int32_t nlatclass = 9;
extern const FixedText<4> latclassname[nlatclass];
extern const bool mastergood[nlatclass][6];
extern const std::int32_t masteritem[nlatclass][6];
extern const float masternumber[nlatclass][6];

// The longest list subtractop's product table takes.
inline constexpr std::int32_t SUBTRACTMAX = 192;

// Brings every translation into [0, 1) in place (a value within 1e-4 of 1
// becomes 0, as in multop), then checks determinants, the identity and
// closure up to the centring translations; returns only if all hold.
void checkgroup(std::int32_t n, SymOp* ops, std::int32_t ncen, const Centring* cen);

// The first lattice class whose pattern the constraint table matches.
void findlatticeclass(std::int32_t n, const SymOp* ops, FixedText<4>& latclass);

// The point-group class from the lattice class and the rotations present.
void findpointgroup(std::int32_t n, const SymOp* ops, const FixedText<4>& latclass, FixedText<4>& ptgroup);

// checkgroup, findlatticeclass, findpointgroup.
void classifyops(std::int32_t n, SymOp* ops, std::int32_t ncen, const Centring* cen, FixedText<4>& latclass,
                 FixedText<4>& ptgroup);

// Removes the operator with op's rotation and every operator that would
// regenerate it, so that what is left is again a group; the identity stays.
void subtractop(std::int32_t& n, SymOp* ops, const SymOp& op);

// The report texts, built in one place each.
std::string missing_product_message(std::int32_t i, std::int32_t j);
std::string subtract_too_long_message(std::int32_t n);
inline constexpr std::string_view rescale_message = "This operator rescales the molecule!";
inline constexpr std::string_view no_identity_message = "The list does not include the identity operator!";
inline constexpr std::string_view no_latclass_message = "Lattice class is unrecognizable!";
inline constexpr std::string_view not_in_group_message = "Operator to be removed is not in space group!";
inline constexpr std::string_view not_a_group_message = "Operators given do not form a space group!";

}  // namespace zan::sym
