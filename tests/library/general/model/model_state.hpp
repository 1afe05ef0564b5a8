// The start-up state for the model tests and benchmarks: `initgeneral`,
// then no atom types either, so that every test starts from the same
// tables whatever ran before it (the start-up itself keeps the atom types).
// No test framework here, so the benchmarks can use it too.
#pragma once

#include <cstdint>
#include <string_view>

#include "library/general/model/registry.hpp"
#include "library/general/model/startup.hpp"

namespace zan::model::test {

inline void fresh_model() {
  initgeneral("test");
  types.ntyp = 0;
  types.typcur = -1;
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
