// What the library start-up leaves in the registry and the crystal state,
// for tests and benchmarks written before the start-up itself exists: empty
// tables, the model held in "C", and the default chain type and chain as
// record 1.  No test framework here, so the benchmarks can use it too.
#pragma once

#include <cstdint>
#include <string_view>

#include "library/general/model/registry.hpp"
#include "library/general/symmetry/cell.hpp"

namespace zan::model::test {

inline void fresh_model() {
  sym::crystal.cellset = 0;
  sym::crystal.gridset = 0;
  sym::crystal.grid = {-9999, -9999, -9999};
  sym::clrrsl();
  catoms.atmsys = 'C';
  // Counts are reset directly, as the start-up does.
  groups.ngrp = 0;
  groups.grpcur = -1;
  specific.nchs = 0;
  specific.chscur = -1;
  generic.nchg = 0;
  generic.chgcur = -1;
  specific.nrss = 0;
  specific.rsscur = -1;
  clratm();
  clrtyp();
  clrrsg();
  // The start-up keeps the atom types; the tests start each from none.
  types.ntyp = 0;
  types.typcur = -1;
  getchg(",,,,");
  getchs(",,,,");
  specific.chschg[1] = 1;
}

// Distinct 4-character names for record i.
inline Name4 name_of(std::int32_t i) {
  static constexpr char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  char s[4];
  for (int k = 3; k >= 0; --k) {
    s[k] = digits[i % 36];
    i /= 36;
  }
  return Name4(std::string_view(s, 4));
}

}  // namespace zan::model::test
