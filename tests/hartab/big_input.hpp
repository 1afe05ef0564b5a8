// The input of the memory-limit tests of the three programs.
#pragma once

#include <string>

namespace zan::test {

// 10^6 samples, 27 MB of text: under a 40 MB address-space limit the text
// outgrows what is left while it is read.
inline std::string million_samples() {
  std::string big;
  big.reserve(27'000'000);
  for (int i = 0; i < 1'000'000; ++i) big += "123.456 -98.765 1.2345678\n";
  return big;
}

}  // namespace zan::test
