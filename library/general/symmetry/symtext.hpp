// The text form of operators, the numbered listing every diagnostic of the
// symmetry library shows, the lattice centring codes and the reset of the
// current space group.  Output only: nothing here parses operators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "library/base/fixed_text.hpp"
#include "library/general/symmetry/crystal.hpp"
#include "library/general/symmetry/symop.hpp"

namespace zan::sym {

// The fraction shown for a translation of n twelfths (sign aside); "***" for
// a number of twelfths no space group has.
std::string_view fraction_text(std::int64_t n);

// " X,  Y + 1/2,  -Z": 60 characters, blank-padded.
FixedText<60> op2a(const SymOp& op);

// One "Position" line per operator on standard output; ends the process
// after the listing when some translation has no fraction text.
void listops(std::int32_t n, const SymOp* ops);

// The centring translations of a lattice code ("P", "A", "B", "C", "I", "R",
// "F"); any other code, lower case included, ends the process.
void interpretlattice(const FixedText<4>& code, std::int32_t& ncen, Centring* cen);

// The primitive group with the identity alone; the other slots keep what
// they hold.
void clrspc();

// An empty line, then a heading line: how every listing of operators in a
// report is introduced.
void heading(std::string_view text);

// The report texts, built in one place each.
std::string illegal_lattice_message(const FixedText<4>& code);
inline constexpr std::string_view illegal_list_message = "Illegal symmetry operator in list.";

}  // namespace zan::sym
