/*
 * Defines the two global crystal tables, which start from their member defaults.
 */
#include "library/general/symmetry/crystal.hpp"

namespace zan::sym {

Crystal crystal;
CCrystal ccrystal;

}  // namespace zan::sym
