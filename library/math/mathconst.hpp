// The machine-constant table, filled by `initmath` before any routine that
// reads it.  A `tiny4` of 0 means the table was never filled.
#pragma once

namespace zan::math {

struct Math {
  float tiny4 = 0;   // smallest positive float reached by halving 1
  float eps4 = 0;    // float machine epsilon
  double tiny8 = 0;  // smallest positive double reached by halving 1
  double eps8 = 0;   // double machine epsilon
};
extern Math math;

// Finds the constants by halving, in the precision of each member, so they
// describe the arithmetic actually in use.
void initmath();

}  // namespace zan::math
