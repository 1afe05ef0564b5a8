// The four options the Fourier table tool declares, the registry's most
// important caller, as the tests of every registry behaviour declare them.
#pragma once

#include "cla/cla.hpp"

namespace zan::test {

inline void register_tool_options() {
  cla::cla_init();
  cla::cla_register("-h", "--hmax", "maximal Fourier coefficient index", 1, "0");
  cla::cla_register("-w", "--wt", "weight for Maximum Entropy restraint", 2, "1.0");
  cla::cla_register("-c", "--ccv", "complete cross-validate the result", 6, ".false.");
  cla::cla_register("-s", "--start", "example to start with (useful for restarts", 1, "1");
}

}  // namespace zan::test
