// The input of the memory-limit tests of the three programs.
#pragma once

#include <string>

namespace zan::test {

// 4 x 10^6 samples (48 MB as 4-byte values, 24 MB of text): under a 40 MB
// address-space limit the samples outgrow what is left while they are read.
inline std::string samples_beyond_40mb() {
  std::string big;
  big.reserve(24'000'000);
  for (int i = 0; i < 4'000'000; ++i) big += "1 2 3\n";
  return big;
}

}  // namespace zan::test
