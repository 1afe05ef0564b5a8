// The library start-up: what every program that uses the symmetry or model
// library calls first, with its name, and again to start afresh.
#pragma once

#include <string_view>

namespace zan::model {

// Records the program name (cut or blank-filled to 20 characters) for the
// banners, empties the program options, resets the crystal state, the
// model's coordinate system, every registry count, the neighbour grid, the
// space group and the symmetry codes, then creates the built-in parameter
// kinds "OCC", "B", "XYZ", the default chain type and chain (record 1 each,
// the chain of that type), and the assumption "O" -> residue type "HOH"
// (record 1).  The atom types keep their records and names; only their
// values are cleared.  It does not set up the machine constants.
void initgeneral(std::string_view name);

}  // namespace zan::model
