// The list of the symmetry copies of the crystal that can come near the
// model, as symmetry codes.  It reads the atoms, so it lives in the model
// layer beside them; the codes themselves are the symmetry library's
// (library/general/symmetry/symcode.hpp).
#pragma once

#include <cstdint>
#include <string_view>

namespace zan::model {

// head becomes the list of codes for every operator of the current space
// group with every centring and lattice translation of -3..+3 cells whose
// image of the model's box centre lies within 1.55 R of it (R the box's
// half-diagonal, at least 10 Angstrom), most recent first, ending at record
// 1; the model itself is left out.  A previous list in head is not freed.
// No atoms: head = 1 and nothing converted; atoms but none defined: the
// model is converted to "C" and head = 1.  Needs math::initmath.
void generatesyc(std::int32_t& head);

inline constexpr std::string_view far_from_origin_message =
    "The center of mass of your model lies too far from the origin of the unit cell.  Some bad contacts may "
    "not be logged.  Please choose an equivalent position closer to the origin.";

}  // namespace zan::model
